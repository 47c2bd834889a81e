#!/usr/bin/env bash
# Instructions, counted by valgrind's callgrind, of one A4 page at 600 dpi
# from PDF to printer bytes, for inkband and for the Ghostscript + CUPS
# rastertohp pipeline, on the pages and intermediate files that
# bench/whole_process.sh leaves in $WORK (run it first). Each half of each
# pipeline is counted apart:
#
#   inkband:  gs -sDEVICE=ppmraw/pbmraw (the PNM the tool reads) | inkband print
#   CUPS:     gs -sDEVICE=cups (1-bit raster)                    | rastertohp
#
# and for inkband print the instructions inside the library's ten calls
# (inclusive cost of the Output* functions). Under valgrind the CPU has
# AVX2 but not AVX-512, so the library runs its AVX2 paths.
#
#   WORK=/tmp/inkband-whole-process bench/instruction_counts.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
INKBAND=${INKBAND:-$root/build-release/bin/inkband}
WORK=${WORK:-/tmp/inkband-whole-process}
RASTERTOHP=${RASTERTOHP:-/usr/lib/cups/filter/rastertohp}
cd "$WORK"
for f in photo.pdf text.pdf photo.ras text.ras deskjet.ppd; do
  [ -s "$f" ] || { echo "instruction_counts.sh: $WORK/$f missing: run bench/whole_process.sh" >&2; exit 1; }
done

# count LABEL COMMAND...: total instructions of the command (its children
# too), and the library's share when the command is inkband.
count() {
  local label=$1 out=cg.$1
  shift
  rm -f "$out".*
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$out.%p" "$@" \
    >/dev/null 2>"$out.log"
  local total=0 lib=0 file n
  for file in "$out".[0-9]*; do
    n=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$file")
    total=$((total + ${n:-0}))
    n=$(callgrind_annotate --inclusive=yes "$file" 2>/dev/null |
      awk '/ \*?[^ ]*Output(Open|InitTwo|InitPart|ProduceTwo|Complete|Flush|FormFeed|Close)[ (]/ {gsub(",", "", $1); s += $1} END {print s + 0}')
    lib=$((lib + n))
  done
  printf '%-28s %16d %16d\n' "$label" "$total" "$lib"
}

gs_cmd=(gs -q -dNOPAUSE -dBATCH -dSAFER -r600)
fit=(-g4661x6716 -dFIXEDMEDIA -dPDFFitPage)
printf '%-28s %16s %16s\n' step instructions "in the library"
count gs-ppm-photo "${gs_cmd[@]}" -sDEVICE=ppmraw "${fit[@]}" -sOutputFile=cg-photo.ppm photo.pdf
count inkband-print-photo "$INKBAND" print cg-photo.ppm -o cg-photo.ink --model 410 --media 16 --quality 0 -q
count gs-cups-photo "${gs_cmd[@]}" -sDEVICE=cups -sPAPERSIZE=a4 -dFIXEDMEDIA -dcupsBitsPerColor=1 \
  -dcupsCompression=2 -dcupsColorSpace=8 -dcupsColorOrder=1 -sOutputFile=cg-photo.ras photo.pdf
count rastertohp-photo env PPD="$WORK/deskjet.ppd" "$RASTERTOHP" 1 bench page 1 '' photo.ras
count gs-pbm-text "${gs_cmd[@]}" -sDEVICE=pbmraw "${fit[@]}" -sOutputFile=cg-text.pbm text.pdf
count inkband-print-text "$INKBAND" print cg-text.pbm -o cg-text.ink --model 410 --media 7 --quality 15 --grey -q
count gs-cups-text "${gs_cmd[@]}" -sDEVICE=cups -sPAPERSIZE=a4 -dFIXEDMEDIA -dcupsBitsPerColor=1 \
  -dcupsCompression=2 -dcupsColorSpace=3 -dcupsColorOrder=0 -sOutputFile=cg-text.ras text.pdf
count rastertohp-text env PPD="$WORK/deskjet.ppd" "$RASTERTOHP" 1 bench page 1 '' text.ras
