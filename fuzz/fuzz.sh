#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer, and runs it for a bounded
# time.
#   fuzz/fuzz.sh OBJETIVO TRABAJO SEGUNDOS SEMILLAS [FUENTE...]
# OBJETIVO names the target fuzz/OBJETIVO.cpp; each FUENTE is a source of the
# code it calls, relative to the repository and possibly a pattern, or an
# absolute path (a library the project built, linked as it is). TRABAJO
# receives the binary, the growing corpus and any crash artifact; SEMILLAS is
# the seed writer built with the project ("" for none).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
objetivo=$1
trabajo=$2
segundos=$3
semillas=$4
shift 4

fuentes=()
for f in "$@"; do
  case $f in
    /*) fuentes+=("$f") ;;
    *) for g in "$raiz"/$f; do fuentes+=("$g"); done ;;
  esac
done

mkdir -p "$trabajo/corpus" "$trabajo/semillas" "$trabajo/obj"
sanear=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
# The sources compiled side by side, then linked with the libraries.
objetos=()
trabajos=()
for f in "$raiz/fuzz/$objetivo.cpp" "${fuentes[@]}"; do
  case $f in
    *.cpp)
      o="$trabajo/obj/${#objetos[@]}.o"
      clang++ -std=c++20 -O1 -g -Wall -Wextra "${sanear[@]}" -I "$raiz" -c "$f" -o "$o" &
      trabajos+=($!)
      objetos+=("$o") ;;
    *) objetos+=("$f") ;;
  esac
done
for t in "${trabajos[@]}"; do wait "$t"; done
clang++ "${sanear[@]}" "${objetos[@]}" -o "$trabajo/fuzz_$objetivo"
if [ -n "$semillas" ]; then
  "$semillas" "$objetivo" "$trabajo/semillas"
fi
exec "$trabajo/fuzz_$objetivo" -max_total_time="$segundos" -timeout=5 \
  -artifact_prefix="$trabajo/" -print_final_stats=1 \
  "$trabajo/corpus" "$trabajo/semillas"
