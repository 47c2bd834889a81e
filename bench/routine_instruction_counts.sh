#!/usr/bin/env bash
# Instructions per 2480-byte line of each line encoder and each path
# (bench/routine_count on the benchmark lines), on x86-64 under callgrind
# (portable and AVX2; valgrind runs no AVX-512) and on aarch64 and armhf
# under qemu's instruction-count plugin (portable and NEON). Each figure is
# the difference of two counted runs (LONG and SHORT repeats) over the
# difference of their repeats, so the program's start and the making of the
# lines drop out. Builds the routine_count target of build/, build-aarch64/
# and build-armhf/ (making a missing folder from its preset).
#
#   bench/routine_instruction_counts.sh        # about 5 minutes
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
WORK=${WORK:-/tmp/inkband-routine-counts}
SHORT=${SHORT:-160}
LONG=${LONG:-1760}
mkdir -p "$WORK"
plugin=$("$here/qemu_insn_plugin.sh")

build() {
  local dir=$root/$1
  [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$2" -B "$dir" >/dev/null
  cmake --build "$dir" --target routine_count >/dev/null
  echo "$dir/bin/routine_count"
}

# total MACHINE ROUTINE PATH REPEATS: instructions of one run.
total() {
  local machine=$1 log=$WORK/$1-$2-$3-$4
  shift
  case $machine in
    x86-64)
      valgrind --tool=callgrind --callgrind-out-file="$log.cg" "$x86" "$@" >/dev/null 2>"$log.log"
      sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$log.cg"
      ;;
    aarch64)
      qemu-aarch64 -L /usr/aarch64-linux-gnu -plugin "$plugin,inline=on" -d plugin -D "$log.log" \
        "$a64" "$@" >/dev/null
      sed -n 's/^insns: //p' "$log.log"
      ;;
    armhf)
      qemu-arm -L /usr/arm-linux-gnueabihf -plugin "$plugin,inline=on" -d plugin -D "$log.log" \
        "$a32" "$@" >/dev/null
      sed -n 's/^insns: //p' "$log.log"
      ;;
  esac
}

x86=$(build build default)
a64=$(build build-aarch64 aarch64)
a32=$(build build-armhf armhf)
routines=(trim-blank pack-five pack-six packbits-spans packbits-halftone packbits-flat
  packbits-dot-codes)
printf '%-8s %-20s %10s %10s %8s\n' machine routine portable vector "ratio"
for machine in x86-64 aarch64 armhf; do
  vector=neon
  [ "$machine" = x86-64 ] && vector=avx2
  for routine in "${routines[@]}"; do
    declare -A per=()
    for path in portable $vector; do
      local_short=$(total $machine "$routine" $path "$SHORT")
      local_long=$(total $machine "$routine" $path "$LONG")
      per[$path]=$(((local_long - local_short) / (LONG - SHORT)))
    done
    printf '%-8s %-20s %10d %10d %8s\n' $machine "$routine" "${per[portable]}" "${per[$vector]}" \
      "$(awk -v p="${per[portable]}" -v v="${per[$vector]}" 'BEGIN { printf "%.2f", p / v }')"
    unset per
  done
done
