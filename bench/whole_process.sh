#!/usr/bin/env bash
# Whole-process figures: one A4 page at 600 dpi, from PDF to printer bytes,
# through two pipelines timed side by side:
#
#   inkband:  gs -sDEVICE=png16m/pnggray -> page.png -> inkband print -> stream
#   pipe:     gs -sDEVICE=ppmraw/pbmraw -o - | inkband print -        -> stream
#   CUPS:     gs -sDEVICE=cups           -> page.ras -> rastertohp    -> PCL
#
# for a photo-like page (six inks of six levels on our side, KCMY 1-bit on the
# CUPS side) and a text-like page (1-bit black on both sides). Each second half
# is also timed alone on its saved intermediate file, and the peak memory of
# every process is taken from /usr/bin/time. Last, the peak memory of
# `inkband print` for 1 and for 20 pages.
#
# Run by hand (not part of `make test`):
#
#   bench/whole_process.sh                 build-release/bin/inkband, 5 runs each
#   INKBAND=path/to/inkband RUNS=10 WORK=/tmp/wp bench/whole_process.sh
#   bench/whole_process.sh --quick         3 runs, no 20-page memory run
#
# Needs ghostscript, cups (rastertohp) and hyperfine, which
# `scripts/install-deps --bench` installs, and GNU time (/usr/bin/time, Debian
# package time). The results go to $WORK: hyperfine's Markdown and CSV tables
# and summary.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
INKBAND=${INKBAND:-$root/build-release/bin/inkband}
WORK=${WORK:-/tmp/inkband-whole-process}
RUNS=${RUNS:-5}
RASTERTOHP=${RASTERTOHP:-/usr/lib/cups/filter/rastertohp}
PAGES_FOR_MEMORY=20
quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1; RUNS=3 ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    *) echo "whole_process.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

for tool in gs hyperfine /usr/bin/time "$RASTERTOHP"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "whole_process.sh: $tool not found; run scripts/install-deps --bench" >&2
    exit 1
  fi
done
if [ ! -x "$INKBAND" ]; then
  echo "whole_process.sh: building $INKBAND (release preset)" >&2
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target inkband_tool) >&2
fi

mkdir -p "$WORK"
cd "$WORK"

# --- The two pages, written as PostScript and turned into PDF once ----------

# A photograph-like page: a 1240 x 1754 RGB image (150 samples per inch)
# covering the whole A4 page: sky with a sun, hills with a texture, and
# per-sample noise, so that halftoning meets the tones and grain of a photo.
cat >photo.ps <<'EOF'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 595 842
<< /PageSize [595 842] >> setpagedevice
/W 1240 def /H 1754 def
/row W 3 mul string def
/y 0 def
20261222 srand
/clamp { dup 0 lt { pop 0 } if dup 255 gt { pop 255 } if cvi } def
/noise { rand 48 mod 24 sub } def
/img {
  /fy y H div def
  0 1 W 1 sub {
    /x exch def
    /fx x W div def
    /hill fx 540 mul sin 0.08 mul fx 170 mul sin 0.05 mul add 0.45 add def
    fy hill lt {
      /d fx 0.72 sub dup mul fy 0.18 sub dup mul add sqrt def
      d 0.09 lt
      { 255 235 d 600 mul sub 170 d 900 mul sub }
      { 90 fy 300 mul add 150 fy 200 mul add 235 } ifelse
    } {
      /t fx 2900 mul sin fy 2300 mul cos mul def
      60 t 40 mul add fy 60 mul add
      110 t 50 mul add fy 40 mul sub
      40 t 30 mul add
    } ifelse
    /b exch noise add clamp def /g exch noise add clamp def /r exch noise add clamp def
    row x 3 mul r put row x 3 mul 1 add g put row x 3 mul 2 add b put
  } for
  /y y 1 add def
  row
} def
595 842 scale
/DeviceRGB setcolorspace
<< /ImageType 1 /Width W /Height H /BitsPerComponent 8 /Decode [0 1 0 1 0 1]
   /ImageMatrix [W 0 0 H neg 0 H] /DataSource /img load >> image
showpage
%%EOF
EOF

# A text page: a heading and 11-point Times on 13.5-point leading between
# three-quarter-inch margins, paragraphs ending on short lines.
cat >text.ps <<'EOF'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 595 842
<< /PageSize [595 842] >> setpagedevice
/words [(the) (printer) (band) (of) (raster) (lines) (and) (a) (plane) (is) (trimmed)
  (to) (its) (inked) (span) (before) (compression) (which) (keeps) (blank) (bytes)
  (out) (command) (stream) (buffers) (host) (sends) (in) (order) (then) (acknowledges)
  (each) (list) (page) (header) (colour) (ink) (dots) (levels) (quality) (media)
  (paper) (photo) (resolution) (dpi) (six) (seven) (packed) (codes) (runs) (literal)] def
/nwords words length def
1222 srand
/left 54 def /right 541 def /leading 13.5 def
/y 842 60 sub def
/Helvetica-Bold findfont 16 scalefont setfont
left y moveto (Raster output: bands, planes and the command stream) show
/y y 30 sub def
/Times-Roman findfont 11 scalefont setfont
{
  y 54 lt { exit } if
  left y moveto
  /last rand 8 mod 0 eq def
  /limit last { right left sub rand 60 mod 30 add 100 div mul left add } { right } ifelse def
  {
    /w words rand nwords mod get def
    currentpoint pop w stringwidth pop add limit gt { exit } if
    w show ( ) show
  } loop
  /y y leading sub last { leading 0.6 mul sub } if def
} loop
showpage
%%EOF
EOF

gs_base=(gs -q -dNOPAUSE -dBATCH -dSAFER)
for page in photo text; do
  if [ ! -s "$page.pdf" ] || [ "$page.ps" -nt "$page.pdf" ]; then
    echo "making $page.pdf" >&2
    "${gs_base[@]}" -sDEVICE=pdfwrite -sOutputFile="$page.pdf" "$page.ps"
  fi
done

# --- rastertohp's printer description -----------------------------------------
# rastertohp reads the model number and colour capability from the PPD named
# by $PPD (filter(7)). This is the DeskJet description of CUPS's sample driver,
# cut to A4 at 600 dpi.
cat >deskjet.ppd <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "deskjet.ppd"
*Product: "(DeskJet Series)"
*Manufacturer: "HP"
*ModelName: "HP DeskJet Series"
*ShortNickName: "HP DeskJet Series"
*NickName: "HP DeskJet Series, 1.0"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsModelNumber: 1
*cupsManualCopies: False
*cupsFilter: "application/vnd.cups-raster 50 rastertohp"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: CMYK
*ColorModel Gray/Grayscale: "<</cupsColorSpace 3/cupsColorOrder 0/cupsCompression 2>>setpagedevice"
*ColorModel CMYK/CMYK: "<</cupsColorSpace 8/cupsColorOrder 1/cupsCompression 2>>setpagedevice"
*CloseUI: *ColorModel
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 600dpi/600dpi: "<</HWResolution[600 600]/cupsBitsPerColor 1/cupsRowCount 0/cupsRowFeed 0/cupsRowStep 0>>setpagedevice"
*CloseUI: *Resolution
EOF

# --- The commands ---------------------------------------------------------------
# Our side renders the page into A4's printable area (4661 x 6716 at 600 dpi,
# a quarter inch off every side; the image is fitted, not cropped), as contone: the tool separates
# the inks and halftones them itself. The CUPS side renders the whole A4 sheet
# (4958 x 7017) and lets Ghostscript halftone to 1 bit.
gs_cmd="gs -q -dNOPAUSE -dBATCH -dSAFER -r600"
fit="-g4661x6716 -dFIXEDMEDIA -dPDFFitPage"
cups_dev="-sDEVICE=cups -sPAPERSIZE=a4 -dFIXEDMEDIA -dcupsBitsPerColor=1 -dcupsCompression=2"
declare -A render_png render_pnm pnm_file print_args render_ras
render_png[photo]="$gs_cmd -sDEVICE=png16m $fit -sOutputFile=photo.png photo.pdf"
render_png[text]="$gs_cmd -sDEVICE=pnggray $fit -sOutputFile=text.png text.pdf"
render_pnm[photo]="$gs_cmd -sDEVICE=ppmraw $fit -sOutputFile=photo.ppm photo.pdf"
render_pnm[text]="$gs_cmd -sDEVICE=pgmraw $fit -sOutputFile=text.pgm text.pdf"
declare -A pipe_dev
pipe_dev[photo]=ppmraw
pipe_dev[text]=pbmraw  # text is black and white: a bitmap is an eighth of the bytes
pnm_file[photo]=photo.ppm
pnm_file[text]=text.pgm
print_args[photo]="--model 410 --media 16 --quality 0"          # C M Y K c m, six levels
print_args[text]="--model 410 --media 7 --quality 15 --grey"    # K, 1 bit
render_ras[photo]="$gs_cmd $cups_dev -dcupsColorSpace=8 -dcupsColorOrder=1 -sOutputFile=photo.ras photo.pdf"
render_ras[text]="$gs_cmd $cups_dev -dcupsColorSpace=3 -dcupsColorOrder=0 -sOutputFile=text.ras text.pdf"
hp="PPD=$WORK/deskjet.ppd $RASTERTOHP 1 bench page 1 ''"

ink_print() { # page input
  echo "$INKBAND print $2 -o $1.ink ${print_args[$1]} -q"
}
# The whole process through a pipe: the tool reads the PNM stream page by
# page as Ghostscript writes it.
ink_pipe() { # page
  echo "$gs_cmd -sDEVICE=${pipe_dev[$1]} $fit -sOutputFile=- $1.pdf | $INKBAND print - -o $1.ink ${print_args[$1]} -q"
}
cups_filter() { # page
  echo "$hp $1.ras >$1.pcl 2>/dev/null"
}

# Intermediate files for the second halves, and a check that both pipelines
# produce something and that our stream is sound.
for page in photo text; do
  eval "${render_png[$page]}"
  eval "${render_pnm[$page]}"
  eval "${render_ras[$page]}" 2>/dev/null
  eval "$(ink_pipe $page)"
  mv $page.ink $page-pipe.ink
  eval "$(ink_print $page "${pnm_file[$page]}")"
  if ! cmp -s $page.ink $page-pipe.ink; then
    echo "whole_process.sh: $page through a pipe differs from $page through a file" >&2
    exit 1
  fi
  eval "$(ink_print $page $page.png)"
  eval "$(cups_filter $page)"
  for f in $page.ink $page.pcl; do
    if [ ! -s "$f" ]; then echo "whole_process.sh: $f is empty" >&2; exit 1; fi
  done
  # Time only a stream that the inspector judges sound for the same job.
  # shellcheck disable=SC2086  # the job options are several words
  if ! "$INKBAND" inspect "$page.ink" ${print_args[$page]} >"$page.inspect" 2>&1; then
    echo "whole_process.sh: $page.ink is not a sound stream:" >&2
    cat "$page.inspect" >&2
    exit 1
  fi
done

summary=summary.txt
: >"$summary"
note() { echo "$*" | tee -a "$summary"; }

# Mean seconds of command $2 in hyperfine's CSV $1 (row 1 = first command).
csv_mean() { awk -F, -v row="$2" 'NR == row + 1 { print $2 }' "$1"; }

# compare NAME LABEL1 CMD1 LABEL2 CMD2 ...: one hyperfine run of all the
# commands, interleaved by hyperfine one command after another; the summary
# line gives each mean and its ratio to the last command's.
compare() {
  local name=$1
  shift
  local args=() labels=()
  while [ $# -gt 0 ]; do
    labels+=("$1")
    args+=(-n "$1" "$2")
    shift 2
  done
  hyperfine --warmup 1 --runs "$RUNS" --shell=bash --style basic \
    --export-markdown "$name.md" --export-csv "$name.csv" "${args[@]}" >&2
  local last=${#labels[@]} line i mean base
  base=$(csv_mean "$name.csv" "$last")
  line=$(printf '%-18s' "$name")
  for i in $(seq "$last"); do
    mean=$(csv_mean "$name.csv" "$i")
    line+=$(awk -v l="${labels[$((i - 1))]}" -v m="$mean" -v b="$base" \
      'BEGIN { printf "  %s %.3f s (%.2fx)", l, m, m / b }')
  done
  note "$line"
}

# target LABEL NAME LIMIT [LABEL1]: the ratio of command LABEL1 (default the
# first) of comparison NAME to its last command, against LIMIT (or "report").
targets=""
target() {
  local label=$1 name=$2 limit=$3 first=${4:-} row=1 a b ratio verdict
  if [ -n "$first" ]; then
    row=$(awk -F, -v l="$first" 'NR > 1 && $1 == l { print NR - 1; exit }' "$name.csv")
  fi
  a=$(csv_mean "$name.csv" "$row")
  b=$(csv_mean "$name.csv" "$(($(wc -l <"$name.csv") - 1))")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')
  if [ "$limit" = report ]; then
    verdict="(no target)"
  elif awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r <= l) }'; then
    verdict="met (<= $limit)"
  else
    verdict="NOT met (<= $limit)"
  fi
  targets+=$(printf '%-46s %6sx  %s' "$label" "$ratio" "$verdict")$'\n'
}

# Peak resident set size in MB of one command.
peak_mb() {
  /usr/bin/time -f '%M' -o peak.txt bash -c "$1" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 / 1024 }' peak.txt
}

note "machine: $(lscpu | awk -F: '/Model name/ { gsub(/^ +/, "", $2); print $2 }'), $(nproc) CPUs"
note "runs per command: $RUNS"
note ""
note "time (mean of $RUNS runs; each line is one hyperfine run; (Nx) = time / last command's):"
for page in photo text; do
  compare "$page-whole" \
    inkband-png "${render_png[$page]} && $(ink_print $page $page.png)" \
    inkband-pnm "${render_pnm[$page]} && $(ink_print $page "${pnm_file[$page]}")" \
    inkband-pipe "$(ink_pipe $page)" \
    cups "${render_ras[$page]} 2>/dev/null && $(cups_filter $page)"
  compare "$page-first-half" \
    gs-png "${render_png[$page]}" gs-pnm "${render_pnm[$page]}" \
    gs-cups "${render_ras[$page]} 2>/dev/null"
  compare "$page-second-half" \
    inkband-png "$(ink_print $page $page.png)" \
    inkband-pnm "$(ink_print $page "${pnm_file[$page]}")" \
    rastertohp "$(cups_filter $page)"
done
# Halftoning threads: the photo's PPM printed on the default threads and on
# one (--threads 1).
compare photo-threads \
  inkband-default "$INKBAND print photo.ppm -o photo.ink ${print_args[photo]} -q" \
  inkband-1-thread "$INKBAND print photo.ppm -o photo.ink ${print_args[photo]} -q --threads 1"
target "default threads / --threads 1, photo" photo-threads 0.25

# --- The routes the targets name ---------------------------------------------
# Two more documents: CUPS's own test page and twenty text pages. Each page
# kind goes (1) through a pipe into the tool against Ghostscript + rastertohp,
# (2) as a whole A4 sheet into `inkband print --fit` against `--crop`, and
# (3) through cupsfilter with our PPD against cupsfilter with rastertohp's.
cp /usr/share/cups/data/default-testpage.pdf testpage.pdf
if [ ! -s text20.pdf ]; then
  "${gs_base[@]}" -sDEVICE=pdfwrite -sOutputFile=text20.pdf $(printf 'text.pdf %.0s' $(seq 20))
fi
pipe_dev[testpage]=ppmraw
pipe_dev[text20]=pbmraw
print_args[testpage]=${print_args[photo]}
print_args[text20]=${print_args[text]}
render_ras[testpage]="$gs_cmd $cups_dev -dcupsColorSpace=8 -dcupsColorOrder=1 -sOutputFile=testpage.ras testpage.pdf"
render_ras[text20]="$gs_cmd $cups_dev -dcupsColorSpace=3 -dcupsColorOrder=0 -sOutputFile=text20.ras text20.pdf"
sheet="-sPAPERSIZE=a4 -dFIXEDMEDIA -dPDFFitPage"
declare -A cups_ours cups_theirs
cups_ours[photo]="-o MediaType=media-16 -o cupsPrintQuality=High"
cups_ours[testpage]="-o MediaType=media-16 -o cupsPrintQuality=High"
cups_ours[text]="-o ColorModel=Gray -o cupsPrintQuality=Draft"
cups_ours[text20]="-o ColorModel=Gray -o cupsPrintQuality=Draft"
cups_theirs[photo]="" cups_theirs[testpage]=""
cups_theirs[text]="-o ColorModel=Gray" cups_theirs[text20]="-o ColorModel=Gray"
# cupsfilter runs the filters of a server folder of its own: the system's,
# with this build's rastertoinkband.
FILTER=${FILTER:-$(dirname "$INKBAND")/rastertoinkband}
PPD_DIR=${PPD_DIR:-$(dirname "$INKBAND")/../cups/ppd}
system_bin=$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)
rm -rf serverbin && mkdir -p serverbin/filter
for entry in "$system_bin"/*; do [ "${entry##*/}" = filter ] || ln -s "$entry" serverbin/; done
for f in "$system_bin"/filter/*; do [ "${f##*/}" = rastertoinkband ] || ln -s "$f" serverbin/filter/; done
cp "$FILTER" serverbin/filter/rastertoinkband
printf 'ServerBin %s\n' "$WORK/serverbin" >cups-files.conf
cupsfilter_cmd() { # ppd options pdf out
  echo "cupsfilter -c $WORK/cups-files.conf -p $1 -m printer/foo $2 -e $3 >$4 2>/dev/null"
}
for page in text testpage text20; do
  eval "${render_ras[$page]}" 2>/dev/null
  if [ "$page" != text ]; then
    compare "$page-whole" \
      inkband-pipe "$(ink_pipe $page)" \
      cups "${render_ras[$page]} 2>/dev/null && $(cups_filter $page)"
  fi
  target "CLI / Ghostscript + rastertohp, $page" "$page-whole" 0.8 inkband-pipe
done
target "CLI / Ghostscript + rastertohp, photo" photo-whole 0.5 inkband-pipe
for page in photo text testpage text20; do
  compare "$page-fit" \
    fit "$gs_cmd -sDEVICE=${pipe_dev[$page]} $sheet -sOutputFile=- $page.pdf | $INKBAND print - --fit -o $page-fit.ink ${print_args[$page]} -q" \
    crop "$gs_cmd -sDEVICE=${pipe_dev[$page]} $sheet -sOutputFile=- $page.pdf | $INKBAND print - --crop -o $page-crop.ink ${print_args[$page]} -q"
  target "--fit / --crop, $page" "$page-fit" 1.3
done
if [ -x "$FILTER" ] && [ -s "$PPD_DIR/inkb410.ppd" ]; then
  for page in photo text testpage text20; do
    compare "$page-cups-route" \
      cupsfilter-inkband "$(cupsfilter_cmd "$PPD_DIR/inkb410.ppd" "${cups_ours[$page]}" $page.pdf $page-route.ink)" \
      cupsfilter-rastertohp "$(cupsfilter_cmd "$WORK/deskjet.ppd" "${cups_theirs[$page]}" $page.pdf $page-route.pcl)"
    limit=0.5
    [ "$page" = text20 ] && limit=0.8
    [ "$page" = text ] && limit=report
    target "CUPS route / rastertohp's, $page" "$page-cups-route" "$limit"
  done
else
  note "CUPS route: $FILTER or $PPD_DIR/inkb410.ppd missing (build the release preset)"
fi
note ""
note "peak memory (MB, largest process of each pipeline):"
for page in photo text; do
  ink_gs=$(peak_mb "${render_png[$page]}")
  ink_tool=$(peak_mb "$(ink_print $page $page.png)")
  cups_gs=$(peak_mb "${render_ras[$page]}")
  cups_hp=$(peak_mb "$(cups_filter $page)")
  note "$(printf '%-6s gs->png %7s  inkband print %7s   |  gs->cups %7s  rastertohp %7s' \
    "$page" "$ink_gs" "$ink_tool" "$cups_gs" "$cups_hp")"
done

if [ "$quick" -eq 0 ]; then
  many=""
  for _ in $(seq "$PAGES_FOR_MEMORY"); do many="$many photo.png"; done
  one=$(peak_mb "$INKBAND print photo.png -o one.ink ${print_args[photo]} -q")
  twenty=$(peak_mb "$INKBAND print$many -o many.ink ${print_args[photo]} -q")
  note ""
  note "inkband print peak memory, photo page: 1 page $one MB, $PAGES_FOR_MEMORY pages $twenty MB"
  rm -f one.ink many.ink
fi

note ""
note "targets (ratio of means in one hyperfine run):"
printf '%s' "$targets" | tee -a "$summary"
note ""
note "tables: $WORK/*.md"
