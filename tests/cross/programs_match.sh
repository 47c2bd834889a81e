#!/usr/bin/env bash
# The programs of a cross build, run under an emulator, against the same
# programs of the native build: given the same input they must write the same
# bytes. One case a run:
#
#   programs_match.sh CASE CROSS_BIN CROSS_PPD_DIR NATIVE_BUILD SOURCE_DIR
#
#   tool    inkband print: a PDF (CUPS's own test page), a PNG and a JPEG that
#           Ghostscript renders from it, under several job settings; then
#           inkband inspect --json of each stream
#   filter  the PPDs the cross build made; rastertoinkband on the CUPS raster
#           that cupsfilter makes from the PDF through a model's PPD
#   app     inkband-printer-app: a server of each build on 127.0.0.1 and a free
#           port adds printers and prints a PDF and a JPEG over IPP
#           (tests/app/printer_app_test.sh outputs)
#
# INKBAND_EMULATOR is the command that runs the cross build's programs
# (qemu-aarch64 -L ROOT). Programs they start themselves (Ghostscript) are
# this machine's. Exits 77 (skipped) where the native build or a program the
# case needs is missing.
set -uo pipefail

CASE=$1 CROSS_BIN=$2 CROSS_PPD_DIR=$3 NATIVE=$4 SOURCE_DIR=$5
read -ra EMULATOR <<<"${INKBAND_EMULATOR:?the emulator command}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkband-cross.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }
skip() { echo "SKIP: $*"; exit 77; }
export PAPERSIZE=a4

NATIVE_BIN=$NATIVE/bin
[ -x "$NATIVE_BIN/inkband" ] || skip "no native build in $NATIVE (make builds it)"
PDF=/usr/share/cups/data/default-testpage.pdf
[ -f "$PDF" ] || skip "no $PDF (cups-filters)"
command -v gs >/dev/null || skip "no Ghostscript (ghostscript)"

# same WHAT NATIVE_FILE CROSS_FILE: both written, not empty, byte for byte equal.
same() {
  if [ ! -s "$2" ]; then
    fail "$1: the native build wrote nothing"
  elif cmp -s "$2" "$3"; then
    pass "$1: $(stat -c %s "$2") bytes, identical"
  else
    fail "$1: the builds differ ($(cmp "$2" "$3" 2>&1 | head -1))"
  fi
}

case_tool() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -r40 -sDEVICE=png16m -sOutputFile="$WORK/pic.png" "$PDF"
  gs -q -dSAFER -dBATCH -dNOPAUSE -r40 -sDEVICE=jpeg -sOutputFile="$WORK/pic.jpg" "$PDF"
  # name | input | print options
  local jobs=(
    "pdf|$PDF|--paper Letter --model 413 --media 16 --quality 5"
    "png|$WORK/pic.png|--paper 4x6 --fit --model 410"
    "png-threads|$WORK/pic.png|--paper A5 --fit --model 412 --band-resolution 300 --mode 1 --threads 3"
    "jpeg-grey|$WORK/pic.jpg|--paper 4x6 --fit --model 411 --grey --quality 15"
  )
  local job name input options
  for job in "${jobs[@]}"; do
    IFS='|' read -r name input options <<<"$job"
    # shellcheck disable=SC2086
    "$NATIVE_BIN/inkband" print -q $options "$input" -o "$WORK/$name-native.prn" ||
      fail "$name: the native tool failed"
    # shellcheck disable=SC2086
    "${EMULATOR[@]}" "$CROSS_BIN/inkband" print -q $options "$input" -o "$WORK/$name-cross.prn" ||
      fail "$name: the cross tool failed"
    same "print $name" "$WORK/$name-native.prn" "$WORK/$name-cross.prn"
    # The inspector decodes every band: its report must agree too.
    local inspect
    inspect=$(sed 's/--paper [^ ]*//; s/--fit//; s/--threads [0-9]*//' <<<"$options")
    # shellcheck disable=SC2086
    "$NATIVE_BIN/inkband" inspect "$WORK/$name-native.prn" --json $inspect >"$WORK/$name-native.json" ||
      fail "$name: the native inspector refuses the stream"
    # shellcheck disable=SC2086
    "${EMULATOR[@]}" "$CROSS_BIN/inkband" inspect "$WORK/$name-native.prn" --json $inspect \
      >"$WORK/$name-cross.json" || fail "$name: the cross inspector refuses the stream"
    same "inspect $name" "$WORK/$name-native.json" "$WORK/$name-cross.json"
  done
}

case_filter() {
  command -v cupsfilter >/dev/null || skip "no cupsfilter (cups)"
  [ -x "$NATIVE_BIN/rastertoinkband" ] || skip "the native build has no CUPS filter"
  local ppd
  for ppd in "$NATIVE"/cups/ppd/*.ppd; do
    same "PPD $(basename "$ppd")" "$ppd" "$CROSS_PPD_DIR/$(basename "$ppd")"
  done
  # model | cupsfilter options: the first page as CUPS raster
  local cases=(
    "412|-o MediaType=media-29 -o cupsPrintQuality=High -o Resolution=300dpi"
    "411|-o ColorModel=Gray -o cupsPrintQuality=Draft"
  )
  local c model options
  for c in "${cases[@]}"; do
    IFS='|' read -r model options <<<"$c"
    ppd=$NATIVE/cups/ppd/inkb$model.ppd
    # shellcheck disable=SC2086
    cupsfilter -p "$ppd" -m application/vnd.cups-raster -o page-ranges=1 $options "$PDF" \
      >"$WORK/page.ras" 2>"$WORK/cupsfilter.log" || fail "cupsfilter $model $options"
    PPD=$ppd "$NATIVE_BIN/rastertoinkband" 7 user title 1 "" "$WORK/page.ras" \
      >"$WORK/native.prn" 2>/dev/null </dev/null || fail "$model: the native filter failed"
    PPD=$ppd "${EMULATOR[@]}" "$CROSS_BIN/rastertoinkband" 7 user title 1 "" "$WORK/page.ras" \
      >"$WORK/cross.prn" 2>/dev/null </dev/null || fail "$model: the cross filter failed"
    same "rastertoinkband $model $options" "$WORK/native.prn" "$WORK/cross.prn"
  done
}

case_app() {
  [ -x "$NATIVE_BIN/inkband-printer-app" ] || skip "the native build has no printer application"
  command -v ipptool >/dev/null || skip "no ipptool (cups-ipp-utils)"
  local build app
  for build in native cross; do
    mkdir -p "$WORK/$build"
    app=$NATIVE_BIN/inkband-printer-app
    [ "$build" = cross ] && app=$CROSS_BIN/inkband-printer-app
    if ! OUTPUTS_DIR="$WORK/$build" INKBAND_EMULATOR="$([ "$build" = cross ] && echo "${EMULATOR[*]}")" \
      bash "$SOURCE_DIR/tests/app/printer_app_test.sh" outputs "$app" "$NATIVE_BIN/inkband" \
      "$NATIVE_BIN/write_pwg_raster" "$SOURCE_DIR/tests/app" >"$WORK/$build.log" 2>&1; then
      grep -E '^(FAIL|SKIP)' "$WORK/$build.log"
      fail "the $build printer application's jobs"
    fi
  done
  local file
  for file in pdf-colour jpeg-grey; do
    same "printer application $file" "$WORK/native/$file.prn" "$WORK/cross/$file.prn"
  done
}

"case_$CASE"
[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s)"; exit 1; }
echo "all passed"
