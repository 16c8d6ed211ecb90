#!/usr/bin/env bash
# Builds the fuzz target of the module loader with clang and libFuzzer, and
# runs it for a bounded time.
#   fuzz/fuzz_cargar_modulo.sh TRABAJO [SEGUNDOS] [SEMILLAS]
# TRABAJO receives the binary, the growing corpus and any crash artifact;
# SEMILLAS is the seed writer built with the project (optional).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
trabajo=$1
segundos=${2:-25}
semillas=${3:-}

mkdir -p "$trabajo/corpus" "$trabajo/semillas"
clang++ -std=c++20 -O1 -g -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$raiz" "$raiz/fuzz/cargar_modulo.cpp" "$raiz"/zovezodid/pcode/*.cpp \
  -o "$trabajo/fuzz_cargar_modulo"
if [ -n "$semillas" ]; then
  "$semillas" "$trabajo/semillas"
fi
exec "$trabajo/fuzz_cargar_modulo" -max_total_time="$segundos" -timeout=5 \
  -artifact_prefix="$trabajo/" -print_final_stats=1 \
  "$trabajo/corpus" "$trabajo/semillas"
