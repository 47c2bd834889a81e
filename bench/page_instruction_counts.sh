#!/usr/bin/env bash
# Instructions the library spends on one whole A4 page at 600 dpi (the
# benchmark pages: the six-level photograph and the K text page of
# bench_pages.h), on each machine and path:
#
#   x86-64, its vector paths (AVX2 under valgrind) and portable   callgrind
#   aarch64 and armhf, NEON and portable                          qemu's insn plugin
#
# Each is bench/page_count run twice, making the page only and making and
# printing it; the library's share is the difference. The portable builds
# are configured with -DINKBAND_PORTABLE_ONLY=ON. Every run prints the same
# stream (the script compares their lengths and hashes). Builds only the
# page_count target of each build folder, making the folder if it is missing.
#
#   bench/page_instruction_counts.sh          # about 10 minutes on one core
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
WORK=${WORK:-/tmp/inkband-page-counts}
mkdir -p "$WORK"
plugin=$("$here/qemu_insn_plugin.sh")

# build FOLDER PRESET [CMAKE ARGS...]: page_count of that build.
build() {
  local dir=$root/$1 preset=$2
  shift 2
  [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" --target page_count >/dev/null
  echo "$dir/bin/page_count"
}

# counter NAME: the command prefix and how to read its total.
run_counted() {
  local how=$1 log=$WORK/$2.log
  shift 2
  case $how in
    callgrind)
      valgrind --tool=callgrind --callgrind-out-file="$log.cg" "$@" >"$log.out" 2>"$log"
      sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$log.cg"
      ;;
    qemu-*)
      local sysroot=/usr/aarch64-linux-gnu
      [ "$how" = qemu-arm ] && sysroot=/usr/arm-linux-gnueabihf
      "$how" -L "$sysroot" -plugin "$plugin" -d plugin -D "$log" "$@" >"$log.out"
      awk '/^cpu [0-9]+ insns:/ {s += $4} END {printf "%.0f\n", s}' "$log"
      ;;
  esac
}

printf '%-22s %-6s %-9s %14s %14s %14s  %s\n' build page path "make only" "make + print" library stream
measure() {
  local label=$1 how=$2 program=$3 page
  for page in photo text; do
    local none full path stream
    none=$(run_counted "$how" "$label-$page-none" "$program" "$page" none)
    full=$(run_counted "$how" "$label-$page-count" "$program" "$page" count)
    path=$(sed -n 's/.*path \([a-z0-9]*\).*/\1/p' "$WORK/$label-$page-count.log.out")
    # The stream's hash, outside the counted runs.
    case $how in
      callgrind) stream=$("$program" "$page" sum | tail -1) ;;
      qemu-aarch64) stream=$(qemu-aarch64 -L /usr/aarch64-linux-gnu "$program" "$page" sum | tail -1) ;;
      qemu-arm) stream=$(qemu-arm -L /usr/arm-linux-gnueabihf "$program" "$page" sum | tail -1) ;;
    esac
    printf '%-22s %-6s %-9s %14d %14d %14d  %s\n' "$label" "$page" "$path" "$none" "$full" \
      $((full - none)) "$stream"
  done
}

measure x86-64 callgrind "$(build build default)"
measure x86-64-portable callgrind "$(build build-portable default -DINKBAND_PORTABLE_ONLY=ON)"
measure aarch64 qemu-aarch64 "$(build build-aarch64 aarch64)"
measure aarch64-portable qemu-aarch64 "$(build build-portable-aarch64 aarch64 -DINKBAND_PORTABLE_ONLY=ON)"
measure armhf qemu-arm "$(build build-armhf armhf)"
measure armhf-portable qemu-arm "$(build build-portable-armhf armhf -DINKBAND_PORTABLE_ONLY=ON)"
