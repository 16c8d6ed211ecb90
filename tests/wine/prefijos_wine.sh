#!/usr/bin/env bash
# Private wine prefixes of one test run.
#
#   prefijos_wine.sh preparar RAIZ WINE64 WINESERVER RANURAS
#   prefijos_wine.sh cerrar   RAIZ WINE64 WINESERVER
#
# preparar builds RAIZ/prefijo-0 with wineboot, copies it to one prefix per
# slot (hard links, private registry files), starts one persistent wineserver
# per slot pinned to its own CPU and starts the session of each slot, so that
# the tests find every system process running. It writes RAIZ/ranuras ("slot
# CPU" lines) last: the harness reads it. cerrar stops the servers and
# leaves the prefixes, so that a test program can still be run by hand (its
# first wine run then starts a server again).
#
# Every command gets all three descriptors redirected: a wineserver that holds
# the standard output of this script would keep CTest waiting.
set -uo pipefail

modo=$1 raiz=$2 wine64=$3 wineserver=$4
registro="$raiz/prefijos.log"

export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree=;mshtml=;winedbg.exe=d'
export WINEARCH=win64
export LC_ALL=C.UTF-8
export TMPDIR=/tmp
unset DISPLAY WAYLAND_DISPLAY WINESERVER WINELOADER

# Every wine process with a fixed address layout, as the harness starts them
# (see sin_direcciones_al_azar in ejecutar_wine.cpp): a randomised heap can
# take the page that wine needs for the shared user data.
sin_azar=()
setarch -R true </dev/null >/dev/null 2>&1 && sin_azar=(setarch -R)

falla() {
  echo "prefijos_wine: $*" >&2
  [ -f "$registro" ] && tail -n 20 "$registro" >&2
  exit 1
}

# Runs a command with no terminal and no pipe of ours, output to the log.
en_registro() { "$@" </dev/null >>"$registro" 2>&1; }

# The server directory of a prefix lies under TMPDIR; the prefix names it.
borrar_directorio_servidor() {
  local dir
  [ -f "$1/wineserver" ] || return 0
  dir=$(cat "$1/wineserver" 2>/dev/null)
  case "$dir" in wine-?*) rm -rf "${TMPDIR:?}/$dir" ;; esac
  rm -f "$1/wineserver"
}

detener_servidores() {
  local p
  for p in "$raiz"/prefijo-*; do
    [ -d "$p" ] && (WINEPREFIX="$p" en_registro "$wineserver" -k) &
  done
  wait
  for p in "$raiz"/prefijo-*; do borrar_directorio_servidor "$p"; done
}

cpus_permitidas() {
  python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))' 2>/dev/null ||
    seq 0 $(($(nproc) - 1))
}

preparar() {
  local ranuras=$1
  [ -x "$wine64" ] || falla "no existe $wine64 (bash scripts/dependencias instala wine64 y wine)"
  [ -x "$wineserver" ] || falla "no existe $wineserver (bash scripts/dependencias instala wine)"
  mkdir -p "$raiz" || falla "no se puede crear $raiz"
  detener_servidores
  rm -rf "$raiz"/prefijo-* "$raiz"/ranura-*.lock "$raiz/ranuras"
  : >"$registro"

  local cpus
  read -r -a cpus <<<"$(cpus_permitidas | tr '\n' ' ')"
  [ ${#cpus[@]} -gt 0 ] || cpus=(0)
  [ "$ranuras" -gt ${#cpus[@]} ] && ranuras=${#cpus[@]}
  [ "$ranuras" -ge 1 ] || ranuras=1

  local p0="$raiz/prefijo-0"
  WINEPREFIX="$p0" en_registro "${sin_azar[@]}" taskset -c "${cpus[0]}" "$wine64" wineboot.exe -i ||
    falla "wineboot -i ha fallado"
  WINEPREFIX="$p0" en_registro "${sin_azar[@]}" taskset -c "${cpus[0]}" "$wine64" winecfg.exe -v win10 ||
    falla "winecfg -v win10 ha fallado"
  # The registry reaches the disk when the server ends.
  WINEPREFIX="$p0" en_registro "$wineserver" -w
  [ -f "$p0/system.reg" ] || falla "el prefijo no tiene system.reg"
  borrar_directorio_servidor "$p0"

  local k
  for ((k = 1; k < ranuras; k++)); do
    local pk="$raiz/prefijo-$k"
    cp -al "$p0" "$pk" || falla "no se puede copiar el prefijo"
    local reg
    for reg in "$p0"/*.reg; do
      cp --remove-destination "$reg" "$pk/" || falla "no se puede copiar $reg"
    done
  done

  for ((k = 0; k < ranuras; k++)); do
    local pk="$raiz/prefijo-$k" cpu=${cpus[k]}
    WINEPREFIX="$pk" en_registro taskset -c "$cpu" "$wineserver" -p1200 ||
      falla "wineserver -p no arranca en la ranura $k"
    (WINEPREFIX="$pk" en_registro "${sin_azar[@]}" taskset -c "$cpu" "$wine64" cmd.exe /c exit 0) &
  done
  wait

  : >"$raiz/ranuras.tmp"
  for ((k = 0; k < ranuras; k++)); do
    : >"$raiz/ranura-$k.lock"
    echo "$k ${cpus[k]}" >>"$raiz/ranuras.tmp"
  done
  mv "$raiz/ranuras.tmp" "$raiz/ranuras"
}

case "$modo" in
  preparar) preparar "${5:-8}" ;;
  cerrar)
    : >>"$registro" 2>/dev/null || registro=/dev/null
    detener_servidores
    ;;
  *) falla "modo desconocido: $modo" ;;
esac
