# Shared by the CUPS driver's script tests (sourced). Exit status 77 makes
# CTest report a skip.

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# A temporary folder that cupsd's user (lp) can reach, removed at exit.
make_workdir() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkband-cups-XXXXXX") || fail "no temporary folder"
  chmod 755 "$WORK"
  trap cleanup EXIT
}

cleanup() {
  if [ -n "${CUPSD_PID:-}" ] && kill -0 "$CUPSD_PID" 2>/dev/null; then
    kill "$CUPSD_PID" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$CUPSD_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$CUPSD_PID" 2>/dev/null
  fi
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
}

# A ServerBin of our own: links to the system's programs, with rastertoinkband
# added to its filters (copied, owned by the runner and not writable by
# others, as cupsd and cupsfilter insist). An installed rastertoinkband is
# not linked: the copy must not go through a link onto the system's file.
make_serverbin() {
  local filter=$1 system
  system=$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)
  mkdir -p "$WORK/serverbin/filter"
  for entry in "$system"/*; do
    [ "$(basename "$entry")" = filter ] || ln -s "$entry" "$WORK/serverbin/"
  done
  for f in "$system"/filter/*; do
    [ "$(basename "$f")" = rastertoinkband ] || ln -s "$f" "$WORK/serverbin/filter/"
  done
  cp "$filter" "$WORK/serverbin/filter/rastertoinkband"
  chmod 755 "$WORK/serverbin" "$WORK/serverbin/filter" "$WORK/serverbin/filter/rastertoinkband"
}

# A PDF of pages made by Ghostscript: colour text and shapes, a grey ramp.
make_pdf() {
  local pdf=$1 pages=$2
  {
    echo '%!PS'
    for p in $(seq "$pages"); do
      echo "/Helvetica findfont 40 scalefont setfont 72 680 moveto (inkband page $p) show"
      echo "0 1 19 { dup 20 div setgray 72 exch 20 mul 300 add 400 20 rectfill } for"
      echo "0.1 0.4 0.9 setrgbcolor 100 100 150 150 rectfill"
      echo "0.9 0.2 0.1 setrgbcolor 300 100 150 150 rectfill"
      echo "0.95 0.9 0.1 setrgbcolor 72 72 468 16 rectfill showpage"
    done
  } >"$WORK/doc.ps"
  gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$pdf" "$WORK/doc.ps" ||
    fail "Ghostscript could not write the test PDF"
}

# check_stream FILE PAGES INKS BITS INSPECT-OPTIONS...: inkband inspect finds a
# sound stream of PAGES pages whose job has the inks INKS at BITS bits.
check_stream() {
  local file=$1 pages=$2 inks=$3 bits=$4 report
  shift 4
  [ -s "$file" ] || fail "$file: no printer data"
  report=$("$INKBAND" inspect "$file" "$@") || fail "inkband inspect $* refused $file: $report"
  local summary
  summary=$(echo "$report" | tail -1)  # the report ends with its summary
  case "$summary" in
    *", $pages page"*"job $inks at $bits bit"*": sound"*) ;;
    *) fail "$file: expected $pages pages of $inks at $bits bits, inspect says: $summary" ;;
  esac
}
