#!/usr/bin/env bash
# cupsfilter from a multi-page PDF through each model's PPD: Ghostscript
# renders it to CUPS raster, rastertoinkband prints it, and inkband inspect
# validates each stream, its planes and its page count.
#   cupsfilter_pdf.sh RASTERTOINKBAND PPD_DIR INKBAND
set -uo pipefail
FILTER=$1 PPD_DIR=$2 INKBAND=$3
. "$(dirname "$0")/cups_script_support.sh"

command -v cupsfilter >/dev/null || skip "cupsfilter is not installed (cups)"
command -v gs >/dev/null || skip "Ghostscript is not installed (ghostscript)"
make_workdir
make_serverbin "$FILTER"
printf 'ServerBin %s\n' "$WORK/serverbin" >"$WORK/cups-files.conf"
make_pdf "$WORK/doc.pdf" 3

# model | cupsfilter options | inspect options | inks | bits per pixel
cases=(
  "410|-o ColorModel=RGB|--quality 10|CMYK|4"
  "411|-o ColorModel=Gray -o cupsPrintQuality=Draft|--quality 15 --grey|K|1"
  "412|-o MediaType=media-29 -o cupsPrintQuality=High|--media 29 --quality 0|CMYKcm|4"
  "413|-o MediaType=media-16 -o InkbandQuality=Q5|--media 16 --quality 5|CMYKcm|4"
  "410|-o MediaType=media-28 -o cupsPrintQuality=High -o Resolution=300dpi|--media 28 --quality 0 --band-resolution 300|CMYKcmR|4"
)
for c in "${cases[@]}"; do
  IFS='|' read -r model options inspect inks bits <<<"$c"
  out="$WORK/out-$model.prn"
  # shellcheck disable=SC2086
  cupsfilter -c "$WORK/cups-files.conf" -p "$PPD_DIR/inkb$model.ppd" -m printer/foo \
    $options -e "$WORK/doc.pdf" >"$out" 2>"$WORK/messages" ||
    fail "cupsfilter, model $model, $options: $(grep -E 'ERROR' "$WORK/messages")"
  grep -q "PAGE: 3 1" "$WORK/messages" || fail "model $model, $options: no PAGE: 3 1"
  # shellcheck disable=SC2086
  check_stream "$out" 3 "$inks" "$bits" --model "$model" $inspect
  echo "model $model, $options: 3 pages of $inks, $(stat -c %s "$out") bytes"
done
