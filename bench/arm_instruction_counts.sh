#!/usr/bin/env bash
# The Ghostscript + CUPS rastertohp pipeline on ARM: instructions of each
# step on the pages that bench/whole_process.sh leaves in $WORK (run it
# first), counted by qemu's instruction-count plugin (bench/qemu_insn_plugin.sh)
# for Debian 12's own arm64 and armhf builds of Ghostscript and rastertohp
# (bench/arm_peer_sysroot.sh), and for the x86-64 ones under the same
# counter (qemu-x86_64), beside callgrind's figures for them
# (bench/instruction_counts.sh). The steps are those of instruction_counts.sh:
#
#   gs -sDEVICE=ppmraw/pbmraw, the printable area   (what inkband print reads)
#   gs -sDEVICE=cups, 1-bit raster, the whole sheet | rastertohp
#
# Every program here runs one thread, so the plugin's inline counter (one
# total, not per thread) is exact. Each step's output is compared with the
# x86-64 program's (the last column: bytes that differ); every rastertohp
# reads the x86-64 Ghostscript's raster. The x86-64 steps are also counted by
# callgrind, to check the two counters against each other.
#
# inkband's side: `inkband print` of the x86-64 Ghostscript's PNM on x86-64
# (callgrind, $INKBAND) and on aarch64 (the plugin, the tool of the
# aarch64-programs preset against scripts/arm64-sysroot's root), where that
# build is there. The tool runs several threads: the plugin counts each
# thread apart (up to eight) and the script adds them up.
#
#   WORK=/tmp/inkband-whole-process bench/arm_instruction_counts.sh   # about 15 minutes
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
INKBAND=${INKBAND:-$root/build/bin/inkband}
AARCH64_INKBAND=${AARCH64_INKBAND:-$root/build-aarch64-programs/bin/inkband}
ARM64_ROOT=${ARM64_ROOT:-$root/build-arm64-sysroot/root}
WORK=${WORK:-/tmp/inkband-whole-process}
cd "$WORK"
for f in photo.pdf text.pdf deskjet.ppd; do
  [ -s "$f" ] || { echo "arm_instruction_counts.sh: $WORK/$f missing: run bench/whole_process.sh" >&2; exit 1; }
done
plugin=$("$here/qemu_insn_plugin.sh")

# count ARCH LABEL OUTPUT COMMAND...: the command's instructions under
# qemu-ARCH, its standard output into OUTPUT; its output must equal the
# x86-64 run's.
count() {
  local arch=$1 label=$2 output=$3 sysroot=/
  shift 3
  local qemu=qemu-x86_64 prog=$1
  shift
  case $arch in
    arm64) qemu=qemu-aarch64 sysroot=$root64 ;;
    armhf) qemu=qemu-arm sysroot=$root32 ;;
  esac
  [ "$arch" = x86-64 ] || prog=$sysroot$prog
  local log=qc-$arch-$label.log differ=0 callgrind= ppd=()
  # Only rastertohp is given the PPD: Ghostscript's cups device would take
  # its page size and margins from it too.
  [[ $label == rastertohp-* ]] && ppd=(PPD="$WORK/deskjet.ppd")
  env "${ppd[@]}" "$qemu" -L "$sysroot" -plugin "$plugin,inline=on" -d plugin -D "$log" \
    "$prog" "$@" >"$arch-$output" 2>/dev/null
  if [ "$arch" = x86-64 ]; then
    env "${ppd[@]}" valgrind --tool=callgrind --callgrind-out-file="$log.cg" "$prog" "$@" \
      >/dev/null 2>"$log.valgrind"
    callgrind=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$log.cg")
  else
    differ=$( (cmp -l "$arch-$output" "x86-64-$output" 2>/dev/null || true) | wc -l)
  fi
  printf '%-8s %-18s %14d %14s %10d\n' "$arch" "$label" "$(sed -n 's/^insns: //p' "$log")" \
    "$callgrind" "$differ"
}

root64=$("$here/arm_peer_sysroot.sh" arm64)
root32=$("$here/arm_peer_sysroot.sh" armhf)
gs_cmd=(/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -r600)
fit=(-g4661x6716 -dFIXEDMEDIA -dPDFFitPage)
cups=(-sDEVICE=cups -sPAPERSIZE=a4 -dFIXEDMEDIA -dcupsBitsPerColor=1 -dcupsCompression=2)
hp=/usr/lib/cups/filter/rastertohp
printf '%-8s %-18s %14s %14s %10s\n' machine step qemu-plugin callgrind "differ"
for arch in x86-64 arm64 armhf; do
  count $arch gs-ppm-photo photo.ppm "${gs_cmd[@]}" -sDEVICE=ppmraw "${fit[@]}" -sOutputFile=- photo.pdf
  count $arch gs-cups-photo photo.ras "${gs_cmd[@]}" "${cups[@]}" -dcupsColorSpace=8 \
    -dcupsColorOrder=1 -sOutputFile=- photo.pdf
  count $arch rastertohp-photo photo.pcl $hp 1 bench page 1 '' x86-64-photo.ras
  count $arch gs-pbm-text text.pbm "${gs_cmd[@]}" -sDEVICE=pbmraw "${fit[@]}" -sOutputFile=- text.pdf
  count $arch gs-cups-text text.ras "${gs_cmd[@]}" "${cups[@]}" -dcupsColorSpace=3 \
    -dcupsColorOrder=0 -sOutputFile=- text.pdf
  count $arch rastertohp-text text.pcl $hp 1 bench page 1 '' x86-64-text.ras
done

# inkband print on x86-64 and aarch64, where the aarch64 tool is built.
if [ -x "$AARCH64_INKBAND" ] && [ -d "$ARM64_ROOT" ]; then
  export PAPERSIZE=a4
  for page in photo text; do
    if [ $page = photo ]; then
      in=x86-64-photo.ppm args=(--model 410 --media 16 --quality 0)
    else
      in=x86-64-text.pbm args=(--model 410 --media 7 --quality 15 --grey)
    fi
    valgrind --tool=callgrind --callgrind-out-file="qc-x86-64-inkband-$page.cg" "$INKBAND" print \
      "$in" -o "x86-64-$page.ink" "${args[@]}" -q 2>/dev/null
    qemu-aarch64 -L "$ARM64_ROOT" -plugin "$plugin" -d plugin -D "qc-arm64-inkband-$page.log" \
      "$AARCH64_INKBAND" print "$in" -o "arm64-$page.ink" "${args[@]}" -q
    differ=$( (cmp -l "arm64-$page.ink" "x86-64-$page.ink" 2>/dev/null || true) | wc -l)
    printf '%-8s %-18s %14s %14s %10s\n' x86-64 "inkband-print-$page" "" \
      "$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "qc-x86-64-inkband-$page.cg")" 0
    printf '%-8s %-18s %14s %14s %10s\n' arm64 "inkband-print-$page" \
      "$(awk '/^cpu [0-9]+ insns:/ {s += $4} END {printf "%.0f", s}' "qc-arm64-inkband-$page.log")" \
      "" "$differ"
  done
else
  echo "arm_instruction_counts.sh: no aarch64 inkband ($AARCH64_INKBAND): make aarch64-programs" >&2
fi
