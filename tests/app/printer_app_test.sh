#!/usr/bin/env bash
# End-to-end tests of inkband-printer-app: a real server on 127.0.0.1 and a
# free port, its state, spool and output in a temporary folder, DNS-SD kept
# off the network, jobs sent with ipptool and every output checked with
# `inkband inspect`. One case per run, each with a server of its own:
#
#   printer_app_test.sh CASE APP INKBAND WRITE_PWG TESTDIR [STREAM_BOXES RULER_CHECK]
#
# CASE: jobs | errors | everywhere | concurrent | placement | geometry | server | queue |
#       security | login | password | browser | recovery | soak | screenshot | outputs
#
# INKBAND_EMULATOR, when set, is the command that runs APP (qemu-aarch64 -L
# ROOT for an ARM build): the other programs are this machine's own.
set -uo pipefail

CASE=$1 APP=$2 INKBAND=$3 WRITE_PWG=$4 TESTDIR=$5 STREAM_BOXES=${6:-} RULER_CHECK=${7:-}
read -ra EMULATOR <<<"${INKBAND_EMULATOR:-}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkband-app-test.XXXXXX")
SERVER_PID=""
PORT=""
NET_PID="" NETNS=""
FAILURES=0

cleanup() {
  if [ -n "$NET_PID" ]; then kill -TERM "$NET_PID" 2>/dev/null; wait "$NET_PID" 2>/dev/null; fi
  local ns
  for ns in $NETNS; do ip netns del "$ns" 2>/dev/null; done
  if [ -n "$SERVER_PID" ] && kill -0 "$SERVER_PID" 2>/dev/null; then
    kill -TERM "$SERVER_PID"
    for _ in $(seq 50); do kill -0 "$SERVER_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$SERVER_PID" 2>/dev/null
  fi
  if [ "$FAILURES" -ne 0 ] && [ -f "$WORK/app.log" ]; then
    echo "--- last lines of the server log ---"
    grep -v "^D " "$WORK/app.log" | tail -40
  fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }

# The server keeps everything under $SNAP_COMMON; DNS-SD needs D-Bus, which
# this address does not reach, so nothing is announced on the network.
export SNAP_COMMON="$WORK" DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
# Every program's temporary files (PAPPL's among them) go with the rest;
# the server the server case runs as another user writes there too.
export TMPDIR="$WORK/tmp"
mkdir -m 1777 "$TMPDIR"

# The processes whose parent is $1, read from /proc (procps may be absent).
children_of() {
  local status
  for status in /proc/[0-9]*/status; do
    if grep -q "^PPid:[[:space:]]*$1\$" "$status" 2>/dev/null; then
      sed -n 's/^Name:[[:space:]]*//p' "$status"
    fi
  done
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_server() {
  for _ in 1 2 3 4 5; do
    PORT=$((20000 + RANDOM % 40000))
    port_in_use "$PORT" && continue
    "${EMULATOR[@]}" "$APP" server -o listen-hostname=127.0.0.1 -o server-port="$PORT" \
      -o server-hostname=localhost -o log-file="$WORK/app.log" -o log-level=debug \
      -o halftone-threads=3 &
    SERVER_PID=$!
    # Ready when it says it listens on our port (bounded: 10 s, 30 s under
    # an emulator).
    for _ in $(seq "$([ ${#EMULATOR[@]} -eq 0 ] && echo 100 || echo 300)"); do
      kill -0 "$SERVER_PID" 2>/dev/null || break
      if grep -q "Listening for connections on '127.0.0.1:$PORT'" "$WORK/app.log" 2>/dev/null &&
        port_in_use "$PORT"; then
        SYSTEM_URI="ipp://127.0.0.1:$PORT/ipp/system"
        return 0
      fi
      sleep 0.1
    done
    kill -TERM "$SERVER_PID" 2>/dev/null
    wait "$SERVER_PID" 2>/dev/null
    SERVER_PID=""
  done
  echo "SKIP: the printer application could not start a server on 127.0.0.1"
  exit 77
}

# ipptool must report every test passed: it exits 0 even when a parse error
# skipped blocks, so its Summary line (printed for two tests or more) is
# what counts, or for a single test its one [PASS].
# PAPPL prints a raster document while the client sends it and answers
# Print-Job only when the job has ended, so a request may take as long as a
# whole job: ipptool's own 60 s limit is too short for a sanitizer build on
# busy cores, and the limit given is that of print-and-wait.test's polls.
IPP_REQUEST_SECONDS=${IPP_REQUEST_SECONDS:-180}
ipp() {
  local out
  out=$(ipptool -T "$IPP_REQUEST_SECONDS" -t "$@" 2>&1)
  echo "$out" >"$WORK/last-ipptool.txt"
  if ! grep -Eq "^Summary: ([0-9]+) tests, \1 passed, 0 failed" <<<"$out" &&
    ! { [ "$(echo "$out" | grep -c "\[PASS\]")" -eq 1 ] && ! grep -q "\[FAIL\]" <<<"$out"; }; then
    echo "$out" | tail -25
    return 1
  fi
}

add_printer() { # NAME MODEL
  mkdir -p "$WORK/out/$1"
  ipp -d printer-name="$1" -d driver="inkband_$2" -d device-uri="file://$WORK/out/$1" \
    "$SYSTEM_URI" "$TESTDIR/create-printer.test" || fail "Create-Printer $1"
}

# job_test "ATTR lines" OUT: print-and-wait.test with the ATTR lines
# (';'-separated, may be none) added to its job attributes.
job_test() {
  awk -v attrs="$1" '{ print } /GROUP job-attributes-tag/ && !done {
      n = split(attrs, a, ";"); for (i = 1; i <= n; i++) print "  " a[i]; done = 1 }' \
    "$TESTDIR/print-and-wait.test" >"$2"
}

# What print_with sends unless told otherwise: a 4x6 sheet, stationery,
# normal, color, one copy.
JOB_SETTINGS=(-d media-width=10160 -d media-length=15240 -d media-type=stationery
  -d print-quality=4 -d print-color-mode=color -d copies=1 -d quality-code=auto
  -d four-planes=false)

# print_with "ATTR lines" PRINTER FILE FORMAT JOB END-STATE [ipptool -d settings...]
# END-STATE: 9 completed, 8 aborted, 7 canceled.
print_with() {
  local test="$WORK/print-with.test"
  job_test "$1" "$test"
  shift
  local printer=$1 file=$2 format=$3 job=$4 end=$5
  shift 5
  ipp "${JOB_SETTINGS[@]}" "$@" -d doc-format="$format" -d job-name="$job" -d end-state="$end" \
    -f "$file" "ipp://127.0.0.1:$PORT/ipp/print/$printer" "$test"
}

# submit_test "ATTR lines" "EXPECT lines" OUT: print-and-wait.test's
# Print-Job alone, answered successful-ok, showing the job's id, with the
# EXPECT lines (';'-separated, may be none) added.
submit_test() {
  job_test "$1" "$3.all"
  awk -v expect="$2" '/^}/ { n = split(expect, e, ";"); for (i = 1; i <= n; i++) print "  " e[i]
      print "  DISPLAY job-id"; print; exit }
    { print }' "$3.all" >"$3"
}

# queue_with "ATTR lines" PRINTER FILE FORMAT JOB [settings...]: sends the
# job as print_with does, without waiting for it: it must be answered at
# once, pending. Its id goes to QUEUED_ID.
queue_with() {
  local test="$WORK/queue-with.test"
  submit_test "$1" "EXPECT job-state WITH-VALUE 3" "$test"
  shift
  local printer=$1 file=$2 format=$3 job=$4
  shift 4
  QUEUED_ID=""
  ipp "${JOB_SETTINGS[@]}" "$@" -d doc-format="$format" -d job-name="$job" -f "$file" \
    "ipp://127.0.0.1:$PORT/ipp/print/$printer" "$test" || return 1
  QUEUED_ID=$(sed -n 's/.*job-id (integer) = //p' "$WORK/last-ipptool.txt" | tail -1)
}

# wait_for_end PRINTER ID: polls (bounded, 3 minutes) until the job has
# ended; its state, message and reasons are then in last-ipptool.txt.
wait_for_end() {
  local state=""
  for _ in $(seq 1800); do
    ipptool -t -d wanted-job="$2" "ipp://127.0.0.1:$PORT/ipp/print/$1" "$TESTDIR/job-state.test" \
      >"$WORK/last-ipptool.txt" 2>&1
    state=$(job_state)
    [[ "$state" =~ ^(completed|aborted|canceled)$ ]] && return 0
    sleep 0.1
  done
  return 1
}

print() { print_with "" "$@"; }

# boxes PRINTER JOB: where each page's ink lies, one "WIDTH LINES X0 Y0 X1 Y1"
# line per page (dots from the printable area's corner; 4x6, plain paper,
# quality 10 as print() sends it).
boxes() { "$STREAM_BOXES" "$WORK/out/$1/$2.prn" "${1#p}" 0 10; }

# found PATTERN...: whether the input has a line matching grep's PATTERN.
# Unlike grep -q it reads all of its input, so the command writing into the
# pipe is never killed by SIGPIPE, which pipefail would count as no match.
found() { grep "$@" >/dev/null; }

# listening HOST PORT LOG: waits up to 10 s for the server logging to LOG to
# say it listens on HOST:PORT; false if it never does.
listening() {
  for _ in $(seq 100); do
    grep -q "Listening for connections on '$1:$2'" "$3" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# http_get PATH: the server's whole HTTP/1.0 answer (status line first).
http_get() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT" &&
    printf 'GET %s HTTP/1.0\r\nHost: localhost\r\n\r\n' "$1" >&3 && cat <&3)
}

job_message() { sed -n 's/.*job-state-message (textWithoutLanguage) = //p' "$WORK/last-ipptool.txt"; }
job_reasons() { sed -n 's/.*job-state-reasons (.*) = //p' "$WORK/last-ipptool.txt"; }
# The server's log, the part PAPPL has cut off at 1 MB (app.log.O) first.
server_log() { cat "$WORK/app.log.O" "$WORK/app.log" 2>/dev/null; }
job_state() { sed -n 's/.*job-state (enum) = //p' "$WORK/last-ipptool.txt"; }

# check_stream FILE INKS PAGES inspect-options...: a sound stream of PAGES
# pages whose job prints with INKS.
check_stream() {
  local file=$1 inks=$2 pages=$3
  shift 3
  local json
  if ! json=$("$INKBAND" inspect "$file" --json "$@" 2>&1); then
    fail "$file is not a sound stream: $(echo "$json" | tail -1)"
    return
  fi
  local got_inks got_pages
  got_inks=$(echo "$json" | sed -n 's/.*"job": {"inks": "\([A-Za-z]*\)".*/\1/p')
  got_pages=$(echo "$json" | grep -o '"number": ' | wc -l)
  if [ "$got_inks" != "$inks" ] || [ "$got_pages" != "$pages" ]; then
    fail "$file: $got_pages pages of $got_inks, expected $pages of $inks"
  else
    pass "$(basename "$(dirname "$file")")/$(basename "$file"): $pages pages, $inks"
  fi
}

make_documents() {
  cat >"$WORK/doc.ps" <<'PS'
%!PS
/Helvetica findfont 30 scalefont setfont
1 1 3 { /n exch def
  1 0 0 setrgbcolor 40 300 120 120 rectfill
  0 0.5 1 setrgbcolor 150 150 100 100 rectfill
  0 setgray 40 100 moveto (Page ) show n 3 string cvs show
  showpage } for
PS
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=288 \
    -dDEVICEHEIGHTPOINTS=432 -sOutputFile="$WORK/doc.pdf" "$WORK/doc.ps"
  # A picture: PNG and JPEG from the same page.
  gs -q -dSAFER -dBATCH -dNOPAUSE -r50 -dDEVICEWIDTHPOINTS=288 -dDEVICEHEIGHTPOINTS=432 \
    -sDEVICE=png16m -dFirstPage=1 -dLastPage=1 -sOutputFile="$WORK/pic.png" "$WORK/doc.pdf"
  gs -q -dSAFER -dBATCH -dNOPAUSE -r50 -dDEVICEWIDTHPOINTS=288 -dDEVICEHEIGHTPOINTS=432 \
    -sDEVICE=jpeg -dFirstPage=1 -dLastPage=1 -sOutputFile="$WORK/pic.jpg" "$WORK/doc.pdf"
  "$WRITE_PWG" "$WORK/color.pwg" 2 srgb na_index-4x6_4x6in 600
  "$WRITE_PWG" "$WORK/grey.pwg" 1 sgray na_index-4x6_4x6in 600
  "$WRITE_PWG" "$WORK/color.urf" 2 srgb na_index-4x6_4x6in 600 apple
  "$WRITE_PWG" "$WORK/grey.urf" 1 sgray na_index-4x6_4x6in 600 apple
}

# print_jobs: prints every job of the table on standard input, one a line
# (printer file format job inks pages media quality grey settings...), and
# checks each stream with inspect (inks, pages, and the job's media, quality
# and grey as inspect options).
print_jobs() {
  while read -r printer file format job inks pages media quality grey settings; do
    local options=(--model "${printer#p}" --media "$media" --quality "$quality")
    [ "$grey" = grey ] && options+=(--grey)
    [[ "$settings" == *four-planes=true* ]] && options+=(--four-planes)
    local args=()
    for s in $settings; do args+=(-d "$s"); done
    if print "$printer" "$WORK/$file" "$format" "$job" 9 "${args[@]}"; then
      check_stream "$WORK/out/$printer/$job.prn" "$inks" "$pages" "${options[@]}"
    else
      fail "job $job on $printer did not complete: $(job_message)"
    fi
  done
}

case_jobs() {
  make_documents
  for model in 410 411 412 413; do add_printer "p$model" "$model"; done
  print_jobs <<'JOBS'
p410 pic.png image/png png-plain CMYK 1 0 10 colour print-quality=4
p411 pic.jpg image/jpeg jpeg-media28 CMYKcmR 1 28 0 colour print-quality=5 media-type=media-28
p412 color.pwg image/pwg-raster pwg-copies CMYKcm 4 29 0 colour print-quality=5 media-type=media-29 copies=2
p413 doc.pdf application/pdf pdf-grey K 3 7 15 grey print-quality=3 media-type=media-7 print-color-mode=monochrome
p410 grey.pwg image/pwg-raster pwg-grey CMYK 1 0 10 grey print-color-mode=monochrome
p413 doc.pdf application/pdf pdf-code5 CMYKcm 6 16 5 colour media-type=media-16 quality-code=code-5 copies=2
p410 pic.png image/png png-four CMYK 2 0 0 colour print-quality=5 four-planes=true copies=2
p413 pic.png image/png png-fallback CMYKcm 1 29 0 colour print-quality=4 media-type=media-29
p411 color.urf image/urf urf-color CMYKcm 2 16 10 colour media-type=media-16
p412 grey.urf image/urf urf-grey CMYK 1 0 10 grey print-color-mode=monochrome
JOBS
  # The server's halftone-threads setting reaches every job.
  if grep -q "halftoned on 3 threads" "$WORK/app.log" &&
    ! grep "halftoned on" "$WORK/app.log" | grep -v "on [13] threads" | found .; then
    pass "jobs halftone on the server's halftone-threads"
  else
    fail "jobs did not take the server's halftone-threads: $(grep "halftoned on" "$WORK/app.log")"
  fi
  # Supplies: the model's inks, every level unknown (the printer reports
  # none back), and the supply page the printer points at answers.
  ipptool -tv "ipp://127.0.0.1:$PORT/ipp/print/p411" get-printer-attributes.test \
    >"$WORK/attrs.txt" 2>&1
  local levels
  levels=$(sed -n 's/.*marker-levels (1setOf integer) = //p' "$WORK/attrs.txt")
  if [ "$levels" = "-1,-1,-1,-1,-1,-1,-1" ] &&
    grep -q "marker-names (1setOf nameWithoutLanguage) = Cyan ink,Magenta ink,Yellow ink,Black ink,Light cyan ink,Light magenta ink,Red ink" "$WORK/attrs.txt"; then
    pass "supplies: seven inks, levels unknown"
  else
    fail "supplies: levels '$levels', $(grep marker-names "$WORK/attrs.txt")"
  fi
  local uri status
  uri=$(sed -n 's/.*printer-supply-info-uri (uri) = http:\/\/[^/]*//p' "$WORK/attrs.txt")
  status=$(http_get "$uri" | head -1)
  if [[ "$status" == *" 200 "* ]]; then pass "the supply page $uri answers"; else
    fail "the supply page '$uri' answers '$status'"
  fi
  # The vendor options read as words on the defaults page.
  local page label
  page=$(http_get /p411/printing)
  for label in "<th>Quality code:</th>" ">Auto (follows print quality)<" \
    ">Code 10 (print-quality normal)<" "<th>Four six-level planes (plain paper, quality code 0):</th>"; do
    if grep -qF "$label" <<<"$page"; then pass "the defaults page shows $label"; else
      fail "the defaults page does not show $label"
    fi
  done
  # Print Test Page on the printer's web page prints the printable-area
  # test page of its ready sheet (A4, 4960 x 7016 pixels): its frame runs
  # along the printable area's edges, so the page's ink reaches (within 3
  # dots) every edge of the printed area, 4660 x 6716 dots (the stream pads
  # the last band).
  local page cookie session body
  page=$(http_get /p410)
  cookie=$(sed -n 's/^Set-Cookie: \([^;]*\).*/\1/p' <<<"$page" | head -1 | tr -d '\r')
  session=$(grep -o 'name="session" value="[^"]*"' <<<"$page" | head -1 | sed 's/.*value="//; s/"$//')
  body="session=$session&action=print-test-page"
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT" &&
    printf 'POST /p410/ HTTP/1.0\r\nHost: localhost\r\nCookie: %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n%s' \
      "$cookie" application/x-www-form-urlencoded "${#body}" "$body" >&3 && cat <&3 >/dev/null)
  for _ in $(seq 600); do
    http_get /p410/messages | found "<td>Test Page</td><td>Completed</td>" && break
    sleep 0.1
  done
  local frame
  frame=$("$STREAM_BOXES" "$WORK/out/p410/Test Page.prn" 410 0 10 2>&1)
  if within 3 "$(cut -d' ' -f1,3- <<<"$frame")" "4660 0 0 4659 6715"; then
    pass "Print Test Page: the frame along the printable area ($frame)"
  else
    fail "Print Test Page: '$frame', expected a page 4660 dots wide with ink from 0 0 to 4659 6715"
  fi

  # Identify-Printer reaches the driver, which writes the message to the log.
  if ipp "ipp://127.0.0.1:$PORT/ipp/print/p410" identify-printer-display.test &&
    grep -q "Identify-Printer (actions 0x1): Hello, World!" "$WORK/app.log"; then
    pass "Identify-Printer logged its message"
  else
    fail "Identify-Printer did not reach the driver"
  fi
}

case_errors() {
  make_documents
  add_printer p413 413
  add_printer p410 410
  local next=0
  next_job_prints() { # PRINTER MODEL: after a failure the next job prints
    next=$((next + 1))
    if print "$1" "$WORK/pic.png" image/png "next$next" 9; then
      check_stream "$WORK/out/$1/next$next.prn" CMYK 1 --model "$2" --media 0 --quality 10
    else
      fail "the job after a failed one did not print: $(job_message)"
    fi
  }
  expect_aborted() { # WHAT MESSAGE-PATTERN REASON PRINTER FILE FORMAT JOB settings...
    local what=$1 pattern=$2 reason=$3
    shift 3
    local printer=$1 job=$4
    if print "$@"; then
      if grep -Eq "$pattern" <<<"$(job_message)" && grep -q "$reason" <<<"$(job_reasons)"; then
        pass "$what: aborted, '$(job_message)'"
      else
        fail "$what: message '$(job_message)', reasons '$(job_reasons)'"
      fi
    else
      fail "$what: the job did not end aborted"
    fi
    # Where a stream was started it must be sound.
    local out="$WORK/out/$printer/$job.prn"
    if [ -s "$out" ] && ! "$INKBAND" inspect "$out" --model "${printer#p}" --media 0 --quality 10 \
      >/dev/null 2>&1; then
      fail "$what: the stream it left is not sound"
    fi
  }
  expect_aborted "refused combination" \
    "cannot print media-type media-29 with inkband-quality-code code-10 in color; codes that work: code-0" \
    document-unprintable-error p413 "$WORK/pic.png" image/png refused 8 -d media-type=media-29 \
    -d quality-code=code-10
  next_job_prints p413 413
  expect_aborted "unknown media type" "media-type 'media-99' is not supported" \
    document-unprintable-error p413 "$WORK/pic.png" image/png unknown-media 8 -d media-type=media-99
  # PAPPL's job list says only "Aborted"; the printer's job messages page,
  # linked from its page, says why.
  if http_get /p413/messages | found "<td>unknown-media</td><td>Aborted</td><td>media-type .*media-99.* is not supported" &&
    http_get /p413 | found 'href="/p413/messages"'; then
    pass "the job messages page gives the aborted job's reason"
  else
    fail "the job messages page does not give the aborted job's reason"
  fi
  next_job_prints p413 413
  head -c 3000 /dev/urandom >"$WORK/noise.bin"
  echo "not a PDF at all" >"$WORK/text.txt"
  head -c 700 "$WORK/pic.png" >"$WORK/cut.png"
  expect_aborted "noise sent as PNG" "not in the format it claims \(image/png\)" \
    document-format-error p410 "$WORK/noise.bin" image/png noise 8
  next_job_prints p410 410
  expect_aborted "text sent as PDF" "not a PDF file" document-format-error \
    p410 "$WORK/text.txt" application/pdf text 8
  next_job_prints p410 410
  expect_aborted "cut PNG" "the image cannot be read" document-format-error \
    p410 "$WORK/cut.png" image/png cut 8
  next_job_prints p410 410
  # Streamed raster that is not raster never reaches the driver: PAPPL 1.3.1
  # aborts it itself, with its own words.
  expect_aborted "noise sent as PWG raster" "Job aborted" aborted-by-system \
    p410 "$WORK/noise.bin" image/pwg-raster noise-pwg 8
  next_job_prints p410 410

  # A raster type the printer does not advertise: PAPPL refuses the page
  # before the driver sees it; the job says why.
  "$WRITE_PWG" "$WORK/grey16.pwg" 1 sgray_16 na_index-4x6_4x6in 600
  expect_aborted "16-bit PWG raster" "of a type the printer does not take: send 8-bit grey or sRGB" \
    document-format-error p410 "$WORK/grey16.pwg" image/pwg-raster grey16 8
  # Cut raster: right after page 1 of a stream whose header announces 2 (a
  # page's bytes are those of a one-page file), and inside page 2 by a
  # client that goes away: ipptool stops waiting after 3 s and closes, while
  # the server, reading past the end of the cut document, waits for rows.
  "$WRITE_PWG" "$WORK/two.pwg" 2 sgray na_index-4x6_4x6in 600
  "$WRITE_PWG" "$WORK/one.pwg" 1 sgray na_index-4x6_4x6in 600
  local one_size
  one_size=$(stat -c %s "$WORK/one.pwg")
  head -c "$one_size" "$WORK/two.pwg" >"$WORK/cut-between.pwg"
  head -c $((one_size + one_size / 2)) "$WORK/two.pwg" >"$WORK/cut-inside.pwg"
  expect_aborted "PWG raster cut between pages" "the document is cut short: 1 of its 2 pages arrived" \
    document-format-error p410 "$WORK/cut-between.pwg" image/pwg-raster cut-between 8
  check_stream "$WORK/out/p410/cut-between.prn" CMYK 1 --model 410 --media 0 --quality 10
  print p410 "$WORK/cut-inside.pwg" image/pwg-raster client-gone 8 -T 3 >/dev/null 2>&1
  local row=""
  for _ in $(seq 100); do
    row=$(ipptool -c "ipp://127.0.0.1:$PORT/ipp/print/p410" "$TESTDIR/find-job.test" 2>/dev/null |
      grep '^[0-9]*,client-gone,aborted,')
    [ -n "$row" ] && break
    sleep 0.2
  done
  if grep -Eq 'page 2 of the document is cut short: [0-9]+ of its 3600 rows arrived.*document-format-error' <<<"$row"; then
    pass "a client gone inside a page: aborted, ${row#*aborted,}"
  else
    fail "a client gone inside a page: '$row'"
  fi
  # The cut page is ended, so the stream holds it too, soundly.
  check_stream "$WORK/out/p410/client-gone.prn" CMYK 2 --model 410 --media 0 --quality 10
  next_job_prints p410 410

  # A device that takes no bytes: every write fails (ENOSPC).
  ipp -d printer-name=full -d driver=inkband_410 -d device-uri=file:///dev/full \
    "$SYSTEM_URI" "$TESTDIR/create-printer.test" || fail "Create-Printer full"
  expect_aborted "a device that refuses writes" "cannot write to the printer: No space left on device" \
    errors-detected \
    full "$WORK/pic.png" image/png full 8
  next_job_prints p410 410

  # A 20-page PDF, cancelled once its first page is done.
  cat >"$WORK/many.ps" <<'PS'
%!PS
/Helvetica findfont 48 scalefont setfont
1 1 20 { /n exch def 0.2 0.6 0.9 setrgbcolor 36 36 540 720 rectfill
  0 setgray 72 700 moveto (Page ) show n 3 string cvs show showpage } for
PS
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sPAPERSIZE=letter \
    -sOutputFile="$WORK/many.pdf" "$WORK/many.ps"
  if ipp -d doc-format=application/pdf -d job-name=cancel20 -f "$WORK/many.pdf" \
    "ipp://127.0.0.1:$PORT/ipp/print/p410" "$TESTDIR/cancel-job.test"; then
    pass "20-page job cancelled: '$(job_message)' after $(sed -n 's/.*job-impressions-completed (integer) = //p' "$WORK/last-ipptool.txt") pages"
    local pages
    pages=$("$INKBAND" inspect "$WORK/out/p410/cancel20.prn" --model 410 --media 0 --quality 10 \
      --json 2>/dev/null |
      grep -o '"number": ' | wc -l)
    if "$INKBAND" inspect "$WORK/out/p410/cancel20.prn" --model 410 --media 0 --quality 10 \
      >/dev/null 2>&1 &&
      [ "$pages" -ge 1 ] && [ "$pages" -lt 20 ]; then
      pass "the cancelled job's stream is sound, $pages pages"
    else
      fail "the cancelled job's stream is not sound or has $pages pages"
    fi
  else
    fail "cancelling the 20-page job"
  fi
  local children
  children=$(children_of "$SERVER_PID")
  if [ -n "$children" ]; then
    fail "a renderer outlived its job: $children"
  else
    pass "no renderer left running"
  fi
  next_job_prints p410 410
}

case_everywhere() {
  add_printer p412 412
  # Debian ships no sample documents for ipp-everywhere.test, and ipptool
  # stops at the first FILE it cannot read even in a test it skips: every
  # sample it names is created empty, and the 600 dpi gray and sRGB ones it
  # prints here are written for real, next to a copy of the tests.
  local suite="$WORK/suite"
  mkdir -p "$suite"
  cp /usr/share/cups/ipptool/ipp-everywhere.test /usr/share/cups/ipptool/ipp-1.1.test \
    /usr/share/cups/ipptool/ipp-2.0.test "$suite/"
  local sample
  for sample in $(grep -o 'pwg-raster-samples-[0-9]*dpi/[a-z0-9-]*/[A-Za-z0-9.-]*pwg' \
    "$suite/ipp-everywhere.test" | sort -u); do
    mkdir -p "$suite/$(dirname "$sample")"
    : >"$suite/$sample"
  done
  local type dir
  for type in sgray srgb; do
    dir="$suite/pwg-raster-samples-600dpi/$type-8"
    "$WRITE_PWG" "$dir/color.jpg-4x6-$type-8-600dpi.pwg" 1 "$type" na_index-4x6_4x6in 600
    "$WRITE_PWG" "$dir/gray.jpg-4x6-$type-8-600dpi.pwg" 1 "$type" na_index-4x6_4x6in 600
    "$WRITE_PWG" "$dir/onepage-a4-$type-8-600dpi.pwg" 1 "$type" iso_a4_210x297mm 600
    "$WRITE_PWG" "$dir/onepage-letter-$type-8-600dpi.pwg" 1 "$type" na_letter_8.5x11in 600
    "$WRITE_PWG" "$dir/document-a4-$type-8-600dpi.pwg" 2 "$type" iso_a4_210x297mm 600
    "$WRITE_PWG" "$dir/document-letter-$type-8-600dpi.pwg" 2 "$type" na_letter_8.5x11in 600
  done
  make_documents
  # The documents ipp-1.1.test prints (PostScript only exists: not offered).
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sPAPERSIZE=a4 \
    -sOutputFile="$suite/document-a4.pdf" "$WORK/doc.ps"
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sPAPERSIZE=letter \
    -sOutputFile="$suite/document-letter.pdf" "$WORK/doc.ps"
  cp "$WORK/doc.ps" "$suite/document-a4.ps"
  cp "$WORK/doc.ps" "$suite/document-letter.ps"
  cp "$WORK/pic.jpg" "$suite/color.jpg"
  gs -q -dSAFER -dBATCH -dNOPAUSE -r50 -sDEVICE=jpeggray -dLastPage=1 \
    -sOutputFile="$suite/gray.jpg" "$WORK/doc.pdf"
  # printer-up-time counts whole seconds and must be above 0.
  sleep 1.1
  local out
  out=$(cd "$suite" && ipptool -I -V 2.0 -tf "$WORK/doc.pdf" \
    "ipp://127.0.0.1:$PORT/ipp/print/p412" ipp-everywhere.test 2>&1)
  echo "$out" | grep "^Summary"
  # What PAPPL 1.3.1 itself lacks (README, "Printing from any device"), as
  # "test name|expectation" pairs:
  #  - overrides-supported: PAPPL has no per-page overrides;
  #  - printer-uri-supported / uri-security-supported counts: PAPPL lists
  #    tls but no ipps URI when the host name is "localhost";
  #  - job-state-reasons: PAPPL's Print-Job response for a held job has none.
  local known='^(PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes\|EXPECTED: (overrides-supported)|RFC 8011 section 4.2.5: Get-Printer-Attributes Operation \(default\)\|EXPECTED: (printer-uri-supported \(1 values\) SAME-COUNT-AS uri-security-supported \(2 values\)|uri-security-supported \(2 values\) SAME-COUNT-AS uri-authentication-supported \(1 values\))|Print-Job with job-hold-until\|EXPECTED: job-state-reasons)$'
  local failures unexpected
  failures=$(echo "$out" | awk '
    /\[(PASS|FAIL|SKIP)\]$/ { name = $0; sub(/^ +/, "", name); sub(/ +\[(PASS|FAIL|SKIP)\]$/, "", name) }
    /^ +EXPECTED:|^ +IPP request failed|^ +status-code = [a-z-]+ / {
      line = $0; sub(/^ +/, "", line)
      if (line !~ /^status-code = successful/) print name "|" line
    }
    /^ipptool: / { print "ipptool|" $0 }')
  unexpected=$(echo "$failures" | grep -v '^$' | grep -Ev "$known")
  if [ -n "$unexpected" ] || ! grep -q "^Summary" <<<"$out"; then
    fail "ipp-everywhere.test failures beyond the known ones:"
    echo "$unexpected" | head -30
  else
    pass "ipp-everywhere.test: every failure is one PAPPL 1.3.1 lacks ($(echo "$failures" | grep -c .) known)"
  fi
  local prints
  prints=$(echo "$out" | grep -cE "Print .* @ 600dpi, s(gray|rgb)-8.*\[PASS\]")
  if [ "$prints" -lt 30 ]; then
    fail "ipp-everywhere.test printed only $prints gray and sRGB documents at 600 dpi"
  else
    pass "ipp-everywhere.test printed $prints gray and sRGB documents at 600 dpi"
  fi
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then fail "the server did not survive the suite"; fi
}

# Clients at once on one printer: ten ipptool clients and two lp clients
# send PDF, PNG, JPEG, PWG and Apple raster together. None may be told
# server-error-busy, every job completes with a sound stream of its own
# pages, and the server's log shows the printer's jobs strictly one after
# another: each job's start is followed by its end before the next job
# starts, which two jobs writing the one device at once (or one job started
# twice) would break. (The clients only send; one poll, twice a second,
# waits for the jobs, which keeps the log short of PAPPL's cut.)
case_concurrent() {
  make_documents
  add_printer p410 410
  local docs=("pic.png image/png 1" "pic.jpg image/jpeg 1" "doc.pdf application/pdf 3"
    "color.pwg image/pwg-raster 2" "color.urf image/urf 2")
  local pids=() i file format pages out
  submit_test "" "" "$WORK/client.test"
  for i in $(seq 10); do
    read -r file format pages <<<"${docs[$(((i - 1) % 5))]}"
    (
      out=$(ipptool -T "$IPP_REQUEST_SECONDS" -t "${JOB_SETTINGS[@]}" -d doc-format="$format" \
        -d job-name="client$i" -f "$WORK/$file" "ipp://127.0.0.1:$PORT/ipp/print/p410" \
        "$WORK/client.test" 2>&1)
      grep -q "\[PASS\]" <<<"$out" && ! grep -q "\[FAIL\]" <<<"$out" && echo ok || echo "$out" | tail -12
    ) >"$WORK/client$i.log" 2>&1 &
    pids+=($!)
  done
  # lp sends no document-format: PAPPL tells the document by its first bytes.
  local lp_files=(doc.pdf color.pwg) lp_pages=(3 2)
  for i in 1 2; do
    timeout 120 lp -h "127.0.0.1:$PORT" -d p410 -t "lp$i" "$WORK/${lp_files[$((i - 1))]}" \
      >"$WORK/lp$i.log" 2>&1 &
    pids+=($!)
  done
  local names=()
  for i in $(seq 10); do
    if wait "${pids[$((i - 1))]}" && [ "$(cat "$WORK/client$i.log")" = ok ]; then
      names+=("client$i")
    else
      fail "client $i (${docs[$(((i - 1) % 5))]%% *}) was not answered: $(tail -5 "$WORK/client$i.log")"
    fi
  done
  for i in 1 2; do
    if wait "${pids[$((9 + i))]}" && grep -q '^request id is p410-[0-9]' "$WORK/lp$i.log"; then
      names+=("lp$i")
    else
      fail "lp client $i: $(cat "$WORK/lp$i.log")"
    fi
  done
  if grep -l "server-error-busy\|Currently printing another job" "$WORK"/client*.log \
    "$WORK"/lp*.log 2>/dev/null | found .; then
    fail "a client was told server-error-busy"
  fi
  local jobs="" name ended
  for _ in $(seq 360); do
    jobs=$(ipptool -c "ipp://127.0.0.1:$PORT/ipp/print/p410" "$TESTDIR/find-job.test" 2>&1)
    ended=0
    for name in "${names[@]}"; do
      grep -Eq "^[0-9]+,$name,(completed|aborted|canceled)," <<<"$jobs" && ended=$((ended + 1))
    done
    [ "$ended" -eq "${#names[@]}" ] && break
    sleep 0.5
  done
  local done=0
  for i in $(seq 10); do
    read -r file format pages <<<"${docs[$(((i - 1) % 5))]}"
    grep -q "^[0-9]*,client$i,completed," <<<"$jobs" || continue
    done=$((done + 1))
    check_stream "$WORK/out/p410/client$i.prn" CMYK "$pages" --model 410 --media 0 --quality 10
  done
  for i in 1 2; do
    grep -q "^[0-9]*,lp$i,completed," <<<"$jobs" || continue
    done=$((done + 1))
    check_stream "$WORK/out/p410/lp$i.prn" CMYK "${lp_pages[$((i - 1))]}" --model 410 --media 0 --quality 10
  done
  if [ "$done" -eq 12 ]; then
    pass "twelve clients at once: all twelve jobs printed"
  else
    fail "$done of the twelve jobs completed: $(grep -Ev ',completed,' <<<"$jobs")"
  fi
  local order
  order=$(awk '
    match($0, /\[Job [0-9]+\] /) { id = substr($0, RSTART + 5, RLENGTH - 7) }
    / Starting print job\.$/ {
      if (open != "") print "job " id " started while job " open " printed"
      open = id; started++ }
    / (Completed|Aborted|Canceled), job-impressions-completed=/ {
      if (open != id) print "job " id " ended while job " (open == "" ? "none" : open) " printed"
      open = ""; ended++ }
    END { print started " started, " ended " ended" }' <(server_log))
  if [ "$order" = "12 started, 12 ended" ]; then
    pass "the printer printed its jobs one at a time: $order"
  else
    fail "the printer's jobs overlapped: $(head -5 <<<"$order")"
  fi
}

# What orientation-requested, print-scaling and page-ranges print, decoded
# to dots: each document is white with black boxes at known places.
case_placement() {
  add_printer p410 410
  # PAPPL takes a single range (more are refused with the request).
  # Page n of these has its box at sheet pixel (300 n, 600), 200 pixels a
  # side; the printable area starts 150 pixels in, so the box of page n
  # prints from dot 300 n - 150 across and dot 450 down.
  "$WRITE_PWG" "$WORK/boxes.pwg" 4 sgray na_index-4x6_4x6in 600 boxes
  "$WRITE_PWG" "$WORK/boxes.urf" 4 srgb na_index-4x6_4x6in 600 apple boxes
  # The same in PDF, at 72 points to the inch: 36 n points across, 72 down
  # from the top of a 4x6 page (432 points high), 24 points a side.
  cat >"$WORK/boxes.ps" <<'PS'
%!PS
<< /PageSize [288 432] >> setpagedevice
1 1 4 { 36 mul 432 72 sub 24 sub 24 24 rectfill showpage } for
PS
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$WORK/boxes.pdf" "$WORK/boxes.ps"
  local file format ranges pages
  while read -r file format ranges pages; do
    local attrs="" job="ranges-${file%.*}-${file##*.}-${ranges//,/_}"
    [ "$ranges" = all ] || attrs="ATTR rangeOfInteger page-ranges $ranges"
    if ! print_with "$attrs" p410 "$WORK/$file" "$format" "$job" 9; then
      fail "$job did not complete: $(job_message)"
      continue
    fi
    local want="" page got
    for page in $pages; do want+="$((300 * page - 150)) 450 $((300 * page + 49)) 649 "; done
    got=$(boxes p410 "$job" | cut -d' ' -f3- | tr '\n' ' ')
    if [ "$got" = "$want" ]; then
      pass "$job: pages $pages printed"
    else
      fail "$job: boxes '$got', expected pages $pages: '$want'"
    fi
  done <<'JOBS'
boxes.pwg image/pwg-raster all 1 2 3 4
boxes.pwg image/pwg-raster 2-3 2 3
boxes.pwg image/pwg-raster 3-4 3 4
boxes.urf image/urf 2-3 2 3
boxes.pdf application/pdf 2-3 2 3
boxes.pdf application/pdf 4-9 4
JOBS

  # An image 600 x 400 pixels at 300 pixels to the inch (2 x 1.33 inches,
  # 1200 x 800 dots at its own size) with a box at pixels 50..149 across and
  # 50..99 down. Each line: the file, orientation-requested and print-scaling
  # (- sends none; 3 portrait, 4 landscape, 5 reverse-landscape, 6
  # reverse-portrait), then where the box must print (within 2 dots), worked out
  # from the sheet: 2400 x 3600 pixels, its printable area from 150.
  #   portrait, none: the image 1200 x 800 centred at (600, 1400); the box
  #     at (100..299, 100..199) in it.
  #   landscape: turned anticlockwise, 800 x 1200 at (800, 1200): the box at
  #     (y, 1199 - x) = (100..199, 900..1099); reverse-landscape clockwise:
  #     (799 - y, x) = (600..699, 100..299); reverse-portrait half a turn:
  #     (900..1099, 600..699) in the image at (600, 1400).
  #   By default (none, auto) the oblong image is turned as landscape.
  #   fill: turned, 400 x 600 pixels six times over is the whole sheet: the
  #     box at (300..599, 2700..3299); fit: 5.25 times into the printable
  #     area, at (150, 225): (412..675, 2587..3112).
  # (Ghostscript inks every pixel a fill touches: the box is drawn a tenth of
  # a pixel inside its edges.)
  local script='1 setgray clippath fill 0 setgray 12.024 72.024 23.952 11.952 rectfill showpage'
  echo "$script" | gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r300 -g600x400 \
    -o "$WORK/mark.png" -
  echo "$script" | gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpeggray -dJPEGQ=100 -r300 -g600x400 \
    -o "$WORK/mark.jpg" -
  local orientation scaling x0 y0 x1 y1
  while read -r file orientation scaling x0 y0 x1 y1; do
    local attrs=() job="${file%.*}-${file##*.}-$orientation-$scaling" format=image/png
    [ "${file##*.}" = jpg ] && format=image/jpeg
    [ "$orientation" = - ] || attrs+=("ATTR enum orientation-requested $orientation")
    [ "$scaling" = - ] || attrs+=("ATTR keyword print-scaling $scaling")
    if ! print_with "$(IFS=';'; echo "${attrs[*]}")" p410 "$WORK/$file" "$format" "$job" 9; then
      fail "$job did not complete: $(job_message)"
      continue
    fi
    local got want="$((x0 - 150)) $((y0 - 150)) $((x1 - 150)) $((y1 - 150))"
    got=$(boxes p410 "$job" | cut -d' ' -f3-)
    if within 2 "$got" "$want"; then
      pass "$job: the box at $got"
    else
      fail "$job: the box at '$got', expected $want"
    fi
  done <<'JOBS'
mark.png 3 none 700 1500 899 1599
mark.png 4 none 900 2100 999 2299
mark.png 5 none 1400 1300 1499 1499
mark.png 6 none 1500 2000 1699 2099
mark.jpg 4 none 900 2100 999 2299
mark.png - - 900 2100 999 2299
mark.png - fill 300 2700 599 3299
mark.jpg - fit 412 2587 675 3112
mark.png - fit 412 2587 675 3112
JOBS
}

# A ruler (boxes an inch from each corner, boxes across the margins,
# hairlines) printed as PDF, PWG raster and JPEG on A4, Letter and 4x6, each
# stream decoded to dots and every mark found within 3 dots of where the
# sheet puts it; a landscape page turned by default, by orientation-requested
# landscape (anticlockwise) and reverse-landscape (clockwise); a JPEG of the
# sheet's size at its own size (print-scaling none) and one at a third of
# that density filling the sheet (fill).
case_geometry() {
  add_printer p410 410
  local sheet width height mm_w mm_l
  while read -r sheet width height mm_w mm_l; do
    local size=(-d media-width="$mm_w" -d media-length="$mm_l")
    "$RULER_CHECK" write "$width" "$height" >"$WORK/$sheet.ps"
    "$RULER_CHECK" write "$height" "$width" >"$WORK/$sheet-landscape.ps"
    local gs=(gs -q -dSAFER -dBATCH -dNOPAUSE)
    "${gs[@]}" -sDEVICE=pdfwrite -o "$WORK/$sheet.pdf" "$WORK/$sheet.ps"
    "${gs[@]}" -sDEVICE=pdfwrite -o "$WORK/$sheet-landscape.pdf" "$WORK/$sheet-landscape.ps"
    "${gs[@]}" -sDEVICE=pwgraster -dcupsColorSpace=18 -dcupsBitsPerColor=8 -r600 \
      -o "$WORK/$sheet.pwg" "$WORK/$sheet.ps" 2>/dev/null
    "${gs[@]}" -sDEVICE=jpeggray -dJPEGQ=100 -r300 -o "$WORK/$sheet-300.jpg" "$WORK/$sheet.ps"
    "${gs[@]}" -sDEVICE=jpeggray -dJPEGQ=100 -r200 -o "$WORK/$sheet-200.jpg" "$WORK/$sheet.ps"
    local file format attrs turn
    while read -r file format attrs turn; do
      local job="ruler-${file%.*}-${file##*.}-${attrs//[^a-z0-9]/}" page=("$width" "$height")
      [ "$attrs" = - ] && attrs=""
      [[ "$file" == *landscape* ]] && page=("$height" "$width")
      if ! print_with "${attrs//_/ }" p410 "$WORK/$file" "$format" "$job" 9 "${size[@]}"; then
        fail "$job did not complete: $(job_message)"
        continue
      fi
      local faults
      if faults=$("$RULER_CHECK" check "$WORK/out/p410/$job.prn" "${page[@]}" "$width" "$height" \
        "$turn"); then
        pass "$job: every mark in place"
      else
        fail "$job: $(echo "$faults" | head -5)"
      fi
    done < <(sed "s/SHEET/$sheet/g" <<'JOBS'
SHEET.pdf application/pdf - 0
SHEET.pwg image/pwg-raster - 0
SHEET-300.jpg image/jpeg ATTR_keyword_print-scaling_none 0
SHEET-landscape.pdf application/pdf - 90
SHEET-landscape.pdf application/pdf ATTR_enum_orientation-requested_4 90
SHEET-landscape.pdf application/pdf ATTR_enum_orientation-requested_5 -90
SHEET-200.jpg image/jpeg ATTR_keyword_print-scaling_fill 0
JOBS
    )
  done <<'SHEETS'
A4 595 842 21000 29700
Letter 612 792 21590 27940
4x6 288 432 10160 15240
SHEETS
}

# within TOLERANCE "A B C..." "X Y Z...": every number within the tolerance
# of its counterpart.
within() {
  local tolerance=$1 a b i
  read -ra a <<<"$2"
  read -ra b <<<"$3"
  [ "${#a[@]}" -eq "${#b[@]}" ] || return 1
  for i in "${!a[@]}"; do
    [[ "${a[$i]}" =~ ^[0-9]+$ ]] || return 1
    local d=$((a[i] - b[i]))
    [ "${d#-}" -le "$tolerance" ] || return 1
  done
}

# The server without avahi-daemon (DNS-SD's bus address leads nowhere): every
# web page answers and the server survives them; the sub-commands that list
# things do only that.
case_server() {
  add_printer p410 410
  # PAPPL's client sub-commands leave their option lists and system behind
  # at exit: no leak check for them under the sanitizers.
  cli() { ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" timeout 60 "$APP" "$@"; }
  local page code
  # Every page the server offers (PAPPL 1.3.1 offers no network, TLS or
  # supplies pages without the features behind them).
  for page in / /addprinter /config /logs /logfile.txt /security /p410 /p410/config /p410/delete \
    /p410/jobs /p410/media /p410/printing; do
    code=$(curl -s -m 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$PORT$page")
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
      fail "the server died on $page"
      return
    fi
    # The log file is sent in part (206): its last lines.
    if [ "$code" = 200 ] || [ "$code" = 206 ]; then
      pass "$page answered $code"
    else
      fail "$page answered $code"
    fi
  done
  curl -s -m 30 "http://127.0.0.1:$PORT/addprinter" >"$WORK/add.html"
  if grep -q '<option value="socket">' "$WORK/add.html" && grep -q 'inkband_413' "$WORK/add.html"; then
    pass "the add-printer page lists devices and drivers"
  else
    fail "the add-printer page is incomplete"
  fi
  local out
  if out=$(cli devices 2>&1) && grep -q "network discovery is off" <<<"$out"; then
    pass "devices lists without network discovery: $(head -1 <<<"$out")"
  else
    fail "devices: $out"
  fi
  # drivers lists the drivers and creates nothing (no folder, no listener),
  # in the state folder or the temporary one.
  local empty="$WORK/drivers-state" temporary="$WORK/drivers-tmp"
  mkdir -p "$empty" "$temporary"
  if out=$(SNAP_COMMON="$empty" TMPDIR="$temporary" cli drivers 2>&1) &&
    [ "$(grep -c '^inkband_41[0-3] ' <<<"$out")" = 4 ] && [ -z "$(ls -A "$empty" "$temporary" | grep -v ':$' | grep .)" ]; then
    pass "drivers lists the four drivers and creates nothing"
  else
    fail "drivers: '$out', created: $(ls -A "$empty" "$temporary")"
  fi
  # Command lines PAPPL would run without doing what they say; EXIT ARGS.
  local expect args got
  while read -r expect args; do
    # shellcheck disable=SC2086
    if out=$(cli $args 2>&1); then got=0; else got=1; fi
    if [ "$got" = "$expect" ]; then pass "'$args' exits $got"; else
      fail "'$args' exits $got: $out"
    fi
  done <<'LINES'
1 modify -d p410 -v file:///dev/null
1 modify -v file:///dev/null -d p410
0 modify -d p410 -o print-quality=high
LINES
  # A user without a state folder: its parents are made.
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    local home="$WORK/nobody-home" port2=$((PORT + 1))
    mkdir -p "$home"
    chown 65534:65534 "$home"
    chmod 755 "$WORK"
    env -u SNAP_COMMON HOME="$home" XDG_STATE_HOME= setpriv --reuid=65534 --regid=65534 \
      --clear-groups "$APP" server -o listen-hostname=127.0.0.1 -o server-port="$port2" \
      -o log-file="$home/app.log" &
    local user_pid=$!
    for _ in $(seq 100); do
      port_in_use "$port2" && break
      sleep 0.1
    done
    if port_in_use "$port2" && [ -d "$home/.local/state/inkband-printer-app/spool" ]; then
      pass "a user without ~/.local/state gets one and a running server"
    else
      fail "a user without ~/.local/state: $(tail -3 "$home/app.log" 2>/dev/null)"
    fi
    kill -TERM "$user_pid" 2>/dev/null
    wait "$user_pid" 2>/dev/null
  fi
}

# Jobs that wait do not block the printer: a held job and a Create-Job
# without a document stay, and the next jobs are answered at once and print,
# lp through CUPS's addressing too; raster documents queued behind a paused
# printer print as they do streamed. The document-less job ends after the
# 60 s multiple-operation-time-out.
case_queue() {
  make_documents
  add_printer p410 410
  local uri="ipp://127.0.0.1:$PORT/ipp/print/p410"
  ipp -f "$WORK/pic.png" "$uri" "$TESTDIR/hold-and-create.test" || fail "the held jobs were refused"
  local waiting
  waiting=$(sed -n 's/.*job-id (integer) = //p' "$WORK/last-ipptool.txt" | tail -1)
  local n
  for n in 1 2; do
    if ipp -d doc-format=image/png -d job-name="after$n" -f "$WORK/pic.png" "$uri" \
      "$TESTDIR/print-once.test"; then
      check_stream "$WORK/out/p410/after$n.prn" CMYK 1 --model 410 --media 0 --quality 10
    else
      fail "a job after the held ones was not printed at once"
    fi
  done
  local out
  if out=$(timeout 60 lp -h "127.0.0.1:$PORT" -d p410 -t lp-job "$WORK/doc.pdf" 2>&1); then
    local id=${out#request id is p410-}
    id=${id%% *}
    if wait_for_end p410 "$id" && [ "$(job_state)" = completed ]; then
      check_stream "$WORK/out/p410/lp-job.prn" CMYK 3 --model 410 --media 0 --quality 10
    else
      fail "lp -h: job $id is $(job_state): $(job_message)"
    fi
  else
    fail "lp -h: $out"
  fi
  queued_raster_prints_as_streamed
  local state=""
  for _ in $(seq 80); do
    ipptool -t -d wanted-job="$waiting" "$uri" "$TESTDIR/job-state.test" >"$WORK/last-ipptool.txt" 2>&1
    state=$(job_state)
    [ "$state" = canceled ] && break
    sleep 1
  done
  if [ "$state" = canceled ] && grep -q "no document arrived within 60 seconds" <<<"$(job_message)"; then
    pass "the Create-Job without a document ended: '$(job_message)'"
  else
    fail "the Create-Job without a document is $state: $(job_message)"
  fi
}

# The server's namespace inkband-s$$ (made by the caller, which checks that
# it may) and a client's, inkband-c$$, at the two ends of a veth: 192.0.2.1
# and 192.0.2.2, addresses that exist only inside them.
link_namespaces() {
  NETNS="inkband-s$$"
  local client_ns="inkband-c$$"
  ip netns add "$client_ns" && NETNS="$NETNS $client_ns" &&
    ip link add "ibs$$" type veth peer name "ibc$$" &&
    ip link set "ibs$$" netns "inkband-s$$" && ip link set "ibc$$" netns "$client_ns" &&
    ip netns exec "inkband-s$$" ip addr add 192.0.2.1/24 dev "ibs$$" &&
    ip netns exec "inkband-s$$" ip link set "ibs$$" up &&
    ip netns exec "inkband-s$$" ip link set lo up &&
    ip netns exec "$client_ns" ip addr add 192.0.2.2/24 dev "ibc$$" &&
    ip netns exec "$client_ns" ip link set "ibc$$" up || {
    fail "cannot set up the namespaces' link"
    return 1
  }
}

# PAPPL prints a PWG or Apple raster document while it arrives; one that
# must wait (the printer busy or paused) is spooled and printed from the
# spool. Each document of the table prints on the free printer first, then
# is sent again to the paused printer, which must answer at once, the job
# pending; on Resume-Printer the queued jobs print in the order they came,
# each stream byte for byte its twin's, each job ending as its twin did.
queued_raster_prints_as_streamed() {
  "$WRITE_PWG" "$WORK/two.pwg" 2 sgray na_index-4x6_4x6in 600
  "$WRITE_PWG" "$WORK/one.pwg" 1 sgray na_index-4x6_4x6in 600
  head -c "$(stat -c %s "$WORK/one.pwg")" "$WORK/two.pwg" >"$WORK/cut-between.pwg"
  "$WRITE_PWG" "$WORK/grey16.pwg" 1 sgray_16 na_index-4x6_4x6in 600
  "$WRITE_PWG" "$WORK/boxes.pwg" 4 sgray na_index-4x6_4x6in 600 boxes
  head -c 3000 /dev/urandom >"$WORK/noise.bin"
  # name file format end-state attributes (_ for a space) settings
  local rows
  rows=$(
    cat <<'ROWS'
colour color.pwg image/pwg-raster 9 - copies=2
apple color.urf image/urf 9 - print-color-mode=monochrome
ranges boxes.pwg image/pwg-raster 9 ATTR_rangeOfInteger_page-ranges_2-3
cut cut-between.pwg image/pwg-raster 8 -
deep grey16.pwg image/pwg-raster 8 -
noise noise.bin image/pwg-raster 8 -
ROWS
  )
  local name file format end attrs settings args s
  local -A streamed_end=()
  while read -r name file format end attrs settings; do
    [ "$attrs" = - ] && attrs=""
    args=()
    for s in $settings; do args+=(-d "$s"); done
    if print_with "${attrs//_/ }" p410 "$WORK/$file" "$format" "$name-streamed" "$end" "${args[@]}"; then
      streamed_end[$name]="$(job_state)|$(job_message)|$(job_reasons)"
    else
      fail "raster $name on the free printer did not end as expected: $(job_state) $(job_message)"
    fi
  done <<<"$rows"
  local uri="ipp://127.0.0.1:$PORT/ipp/print/p410"
  ipp -d operation=Pause-Printer "$uri" "$TESTDIR/pause-printer.test" || fail "Pause-Printer"
  local ids=()
  local -A name_of=()
  while read -r name file format end attrs settings; do
    [ "$attrs" = - ] && attrs=""
    args=()
    for s in $settings; do args+=(-d "$s"); done
    if queue_with "${attrs//_/ }" p410 "$WORK/$file" "$format" "$name-queued" "${args[@]}"; then
      ids+=("$QUEUED_ID")
      name_of[$QUEUED_ID]=$name
    else
      fail "raster $name sent to the paused printer was not queued at once"
    fi
  done <<<"$rows"
  ipp -d operation=Resume-Printer "$uri" "$TESTDIR/pause-printer.test" || fail "Resume-Printer"
  local id ended
  for id in "${ids[@]}"; do
    name=${name_of[$id]}
    if ! wait_for_end p410 "$id"; then
      fail "queued raster $name (job $id) did not end"
      continue
    fi
    ended="$(job_state)|$(job_message)|$(job_reasons)"
    local streamed="$WORK/out/p410/$name-streamed.prn" queued="$WORK/out/p410/$name-queued.prn"
    if [ "$ended" != "${streamed_end[$name]:-}" ]; then
      fail "queued raster $name ended '$ended', streamed '${streamed_end[$name]:-}'"
    elif [ -e "$streamed" ] && ! cmp -s "$streamed" "$queued" ||
      { [ ! -e "$streamed" ] && [ -e "$queued" ]; }; then
      fail "queued raster $name: its stream differs from the streamed one's"
    else
      pass "queued raster $name printed as streamed: ${ended%%|*}, $(stat -c %s "$queued" 2>/dev/null || echo 0) bytes"
    fi
  done
  local started
  started=$(server_log | sed -n 's/.*\[Job \([0-9]*\)\] Starting print job\./\1/p' |
    grep -xF -f <(printf '%s\n' "${ids[@]}") | tr '\n' ' ')
  if [ "$started" = "${ids[*]} " ]; then
    pass "the queued jobs printed in the order they came: $started"
  else
    fail "the queued jobs $(echo "${ids[@]}") printed in the order $started"
  fi
  local spooled
  spooled=$(server_log | grep -c "spooled to wait its turn")
  [ "$spooled" -ge "${#ids[@]}" ] || fail "only $spooled of the ${#ids[@]} queued raster documents were spooled"
  # A raster job with job-hold-until waits held on the free printer, printing
  # nothing, and prints as its streamed twin once released.
  local test="$WORK/hold-raster.test"
  submit_test "ATTR keyword job-hold-until indefinite" "EXPECT job-state WITH-VALUE 4" "$test"
  if ipp "${JOB_SETTINGS[@]}" -d print-color-mode=monochrome -d doc-format=image/urf \
    -d job-name=apple-held -f "$WORK/color.urf" "$uri" "$test"; then
    id=$(sed -n 's/.*job-id (integer) = //p' "$WORK/last-ipptool.txt" | tail -1)
    sleep 1.5
    ipptool -t -d wanted-job="$id" "$uri" "$TESTDIR/job-state.test" >"$WORK/last-ipptool.txt" 2>&1
    if [ "$(job_state)" != pending-held ] || [ -e "$WORK/out/p410/apple-held.prn" ]; then
      fail "the held raster job is $(job_state), its stream $(ls "$WORK/out/p410/apple-held.prn" 2>&1)"
    elif ipp -d wanted-job="$id" "$uri" "$TESTDIR/release-job.test" && wait_for_end p410 "$id" &&
      [ "$(job_state)" = completed ] &&
      cmp -s "$WORK/out/p410/apple-held.prn" "$WORK/out/p410/apple-streamed.prn"; then
      pass "a held raster job waited held and printed as streamed once released"
    else
      fail "the released raster job: $(job_state) $(job_message)"
    fi
  else
    fail "a raster job with job-hold-until was not answered at once, held"
  fi
}

# Beyond loopback the server is closed to anyone without credentials. It
# runs in a network namespace this case makes, listening on its veth
# address; a client in a second namespace, at the veth's other end and
# knowing no password, asks to add and delete printers, change a default
# and open the security page and its password form, over HTTP and HTTPS,
# and is refused each time. The same requests from loopback, against the
# loopback server, succeed (the requests are sound). The networked server
# makes its TLS key in its own state folder.
case_security() {
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns add "inkband-s$$" 2>/dev/null; then
    echo "SKIP: needs root and ip netns"
    exit 77
  fi
  link_namespaces || return
  local client_ns="inkband-c$$" host_ip=192.0.2.1
  # The controls, from loopback: each request works there.
  add_printer p410 410
  add_printer scratch 410
  ipp -d printer-id=2 "$SYSTEM_URI" "$TESTDIR/delete-printer.test" ||
    fail "Delete-Printer from loopback"
  ipp -d quality=5 "ipp://127.0.0.1:$PORT/ipp/print/p410" "$TESTDIR/set-default.test" &&
    ipp "ipp://127.0.0.1:$PORT/ipp/print/p410" "$TESTDIR/get-default.test" &&
    grep -q "print-quality-default (enum) = high" "$WORK/last-ipptool.txt" ||
    fail "Set-Printer-Attributes from loopback"

  # The server on the veth address, its state in a folder of its own.
  local net="$WORK/net" port2=$((PORT + 1))
  mkdir -p "$net/out"
  SNAP_COMMON="$net" ip netns exec "inkband-s$$" "$APP" server -o listen-hostname="$host_ip" \
    -o server-port="$port2" -o log-file="$net/app.log" -o log-level=debug &
  NET_PID=$!
  listening "$host_ip" "$port2" "$net/app.log" || true
  # A printer added through the server's local socket, which needs no login.
  SNAP_COMMON="$net" ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" \
    "$APP" add -d p410 -m inkband_410 -v "file://$net/out" >/dev/null 2>&1
  local in_ns=(ip netns exec "$client_ns")
  # What the last ipptool run was refused with, if it was refused.
  refused() {
    grep -Eo 'client-error-(not-authorized|forbidden)|Unauthorized|Forbidden|Upgrade Required|HTTP_STATUS_[A-Z_]+|HTTP (401|403|426)' "$WORK/last-ipptool.txt" | sed -n 1p | grep .
  }
  local base="ipp://$host_ip:$port2"
  if "${in_ns[@]}" ipptool -T 10 -t -d printer-name=intruder -d driver=inkband_410 \
    -d device-uri="file://$net/out" "$base/ipp/system" "$TESTDIR/create-printer.test" \
    >"$WORK/last-ipptool.txt" 2>&1; then
    fail "Create-Printer from the network was accepted"
  elif refused >/dev/null; then
    pass "Create-Printer from the network refused: $(refused)"
  else
    fail "Create-Printer from the network failed without a refusal: $(tail -3 "$WORK/last-ipptool.txt")"
  fi
  if "${in_ns[@]}" ipptool -T 10 -t -d printer-id=1 "$base/ipp/system" \
    "$TESTDIR/delete-printer.test" >"$WORK/last-ipptool.txt" 2>&1; then
    fail "Delete-Printer from the network was accepted"
  elif refused >/dev/null; then
    pass "Delete-Printer from the network refused: $(refused)"
  else
    fail "Delete-Printer from the network failed without a refusal: $(tail -3 "$WORK/last-ipptool.txt")"
  fi
  local why
  "${in_ns[@]}" ipptool -T 10 -t -d quality=3 "$base/ipp/print/p410" "$TESTDIR/set-default.test" \
    >"$WORK/last-ipptool.txt" 2>&1
  why=$(refused)
  "${in_ns[@]}" ipptool -T 10 -t "$base/ipp/print/p410" "$TESTDIR/get-default.test" \
    >"$WORK/last-ipptool.txt" 2>&1
  if [ -n "$why" ] && grep -q "print-quality-default (enum) = normal" "$WORK/last-ipptool.txt"; then
    pass "Set-Printer-Attributes from the network refused ($why), the default stays normal"
  else
    fail "a default from the network: '$why', $(grep -E 'print-quality-default' "$WORK/last-ipptool.txt")"
  fi
  local printers
  printers=$(SNAP_COMMON="$net" ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" \
    "$APP" printers 2>&1)
  if [ "$printers" = p410 ]; then pass "the printers are as they were: $printers"; else
    fail "the printers changed: $printers"
  fi
  # The web forms, over HTTP and HTTPS: METHOD PATH [FORM].
  local scheme method path form code
  for scheme in http https; do
    while read -r method path form; do
      local args=(-s -k -m 20 -o "$WORK/page.html" -w '%{http_code}')
      [ "$method" = POST ] && args+=(--data "$form")
      code=$("${in_ns[@]}" curl "${args[@]}" "$scheme://$host_ip:$port2$path")
      # 401: log in first; 426 or a redirect (GET): first switch to TLS.
      if [[ "$code" =~ ^(301|401|403|426)$ ]] && ! grep -q 'new_password' "$WORK/page.html"; then
        pass "$scheme $method $path from the network: $code"
      else
        fail "$scheme $method $path from the network: $code"
      fi
    done <<'FORMS'
GET /security
POST /security new_password=intruder1&new_password2=intruder1
GET /addprinter
POST /addprinter printer_name=intruder&driver_name=inkband_410&device_uri=file:///dev/null
POST /p410/printing print-quality=3
FORMS
  done
  if ls "$net/ssl/"*.key >/dev/null 2>&1 || ls "$net/ssl/"*.crt >/dev/null 2>&1; then
    pass "the TLS key is in the server's own folder: $(cd "$net/ssl" && echo *)"
  else
    fail "no TLS key in $net/ssl: $(ls -A "$net/ssl" 2>&1)"
  fi
  kill -0 "$NET_PID" 2>/dev/null || fail "the network server died"
}

# Beyond loopback with credentials: the server's PAM login and group
# lookups go to files of this case's (pam_wrapper's pam_matrix and
# nss_wrapper, preloaded into the server), so no system user, group or PAM
# file is made. alice has the admin group lpadmin as a supplementary group
# (usermod -aG), carol as her primary group; bob is no member. From a
# client in another namespace, over TLS: alice and carol may add a printer
# and set a default, over IPP and through the web form; bob, a wrong
# password and no password are refused.
case_login() {
  local pam_wrapper nss_wrapper matrix
  pam_wrapper=$(ldconfig -p | sed -n 's/.*libpam_wrapper\.so .*=> //p' | head -1)
  nss_wrapper=$(ldconfig -p | sed -n 's/.*libnss_wrapper\.so .*=> //p' | head -1)
  matrix=$(find /usr/lib -name pam_matrix.so -path '*pam_wrapper*' 2>/dev/null | head -1)
  if [ -z "$pam_wrapper" ] || [ -z "$nss_wrapper" ] || [ -z "$matrix" ]; then
    fail "needs libpam-wrapper and libnss-wrapper (scripts/install-deps installs them)"
    return
  fi
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns add "inkband-s$$" 2>/dev/null; then
    echo "SKIP: needs root and ip netns"
    exit 77
  fi
  link_namespaces || return
  local net="$WORK/login" port2=$((PORT + 1)) host_ip=192.0.2.1 kind
  mkdir -p "$net/out" "$net/pam"
  for kind in auth account password session; do
    echo "$kind required $matrix passdb=$net/passdb"
  done >"$net/pam/inkband-printer-app"
  printf '%s\n' alice:Alice1234:inkband-printer-app bob:Bob12345:inkband-printer-app \
    carol:Carol1234:inkband-printer-app >"$net/passdb"
  printf '%s\n' root:x:0:0:root:/root:/bin/sh alice:x:9001:9001::/nonexistent:/bin/false \
    bob:x:9002:9002::/nonexistent:/bin/false carol:x:9003:9100::/nonexistent:/bin/false >"$net/passwd"
  printf '%s\n' root:x:0: alice:x:9001: bob:x:9002:bob lpadmin:x:9100:alice,carol >"$net/group"
  SNAP_COMMON="$net" LD_PRELOAD="$pam_wrapper:$nss_wrapper" PAM_WRAPPER=1 \
    PAM_WRAPPER_SERVICE_DIR="$net/pam" NSS_WRAPPER_PASSWD="$net/passwd" \
    NSS_WRAPPER_GROUP="$net/group" ip netns exec "inkband-s$$" "$APP" server \
    -o listen-hostname="$host_ip" -o server-port="$port2" -o log-file="$net/app.log" \
    -o log-level=debug 2>"$net/stderr.txt" &
  NET_PID=$!
  # Without a server the sub-commands below would start one of their own.
  if ! listening "$host_ip" "$port2" "$net/app.log"; then
    fail "the server with pam_wrapper and nss_wrapper did not start: $(tail -3 "$net/stderr.txt")"
    return
  fi
  local in_ns=(ip netns exec "inkband-c$$")
  # CREDENTIALS PRINTER WANTED: Create-Printer, then (if created) a default
  # on it; WANTED is "ok" or the refusal ipptool reports.
  local credentials printer wanted got
  while read -r credentials printer wanted; do
    [ "$credentials" = - ] && credentials=""
    local base="ipp://${credentials:+$credentials@}$host_ip:$port2"
    "${in_ns[@]}" ipptool -T 10 -t -d printer-name="$printer" -d driver=inkband_410 \
      -d device-uri="file://$net/out" "$base/ipp/system" "$TESTDIR/create-printer.test" \
      >"$WORK/last-ipptool.txt" 2>&1
    got=$(grep -Eo 'client-error-(not-authenticated|forbidden)' "$WORK/last-ipptool.txt" | head -1)
    grep -q '\[PASS\]' "$WORK/last-ipptool.txt" && got=ok
    if [ "$got" != "$wanted" ]; then
      fail "Create-Printer as '${credentials%%:*}' (${credentials#*:}): '$got', expected $wanted"
      continue
    fi
    if [ "$wanted" != ok ]; then
      pass "Create-Printer as '${credentials%%:*}' refused: $got"
      continue
    fi
    if "${in_ns[@]}" ipptool -T 10 -t -d quality=5 "$base/ipp/print/$printer" \
      "$TESTDIR/set-default.test" >"$WORK/last-ipptool.txt" 2>&1 &&
      "${in_ns[@]}" ipptool -T 10 -t "ipp://$host_ip:$port2/ipp/print/$printer" \
        "$TESTDIR/get-default.test" >"$WORK/last-ipptool.txt" 2>&1 &&
      grep -q "print-quality-default (enum) = high" "$WORK/last-ipptool.txt"; then
      pass "${credentials%%:*} added $printer and set its default over the network"
    else
      fail "${credentials%%:*} could not set $printer's default: $(tail -3 "$WORK/last-ipptool.txt")"
    fi
  done <<'LOGINS'
alice:Alice1234 by-alice ok
carol:Carol1234 by-carol ok
bob:Bob12345 by-bob client-error-forbidden
alice:Alice1235 wrong-password client-error-not-authenticated
- anonymous client-error-not-authenticated
LOGINS
  # The web interface over HTTPS with the same logins: the printing
  # defaults form of alice's printer, its session token read first.
  # CREDENTIALS WANTED-HTTP-CODE.
  local page="https://$host_ip:$port2/by-alice/printing" code token
  while read -r credentials wanted; do
    code=$("${in_ns[@]}" curl -s -k -m 20 -u "$credentials" -o "$WORK/page.html" -w '%{http_code}' "$page")
    token=$(sed -n 's/.*name="session" value="\([^"]*\)".*/\1/p' "$WORK/page.html" | head -1)
    if [ "$wanted" != 200 ]; then
      if [ "$code" = "$wanted" ] && [ -z "$token" ]; then pass "the web form as '${credentials%%:*}' refused: $code"; else
        fail "the web form as '${credentials%%:*}' (${credentials#*:}): $code, expected $wanted"
      fi
      continue
    fi
    code=$("${in_ns[@]}" curl -s -k -m 20 -u "$credentials" -o "$WORK/page.html" -w '%{http_code}' \
      --data "session=$token&print-quality=draft" "$page")
    if [ "$code" = 200 ] && grep -q "Changes saved." "$WORK/page.html" &&
      "${in_ns[@]}" ipptool -T 10 -t "ipp://$host_ip:$port2/ipp/print/by-alice" \
        "$TESTDIR/get-default.test" >"$WORK/last-ipptool.txt" 2>&1 &&
      grep -q "print-quality-default (enum) = draft" "$WORK/last-ipptool.txt"; then
      pass "${credentials%%:*} set a default through the web form over the network"
    else
      fail "the web form as ${credentials%%:*}: $code, $(grep -o 'banner">[^<]*' "$WORK/page.html")"
    fi
  done <<'LOGINS'
bob:Bob12345 403
alice:Alice1235 401
carol:Carol1234 200
LOGINS
  local printers
  printers=$(SNAP_COMMON="$net" ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" \
    "$APP" printers 2>&1 | sort | tr '\n' ' ')
  if [ "$printers" = "by-alice by-carol " ]; then pass "the printers are those of the admins: $printers"; else
    fail "the printers: $printers"
  fi
  grep -q 'PAM authentication of .alice. succeeded' "$net/app.log" ||
    fail "the server did not log in through PAM"
  kill -0 "$NET_PID" 2>/dev/null || fail "the network server died: $(tail -5 "$net/stderr.txt")"
}

# The admin password root sets with set-password: refused to anyone but
# root, refused while the server runs, a weak one refused; typed at a
# terminal without echo (twice, and two that differ refused) or given on
# standard input with the server stopped, only its hash stored, and then
# the one the web login takes, while wrong ones are refused.
case_password() {
  local out state="$WORK/inkband-printer-app.state"
  setpw() { ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" timeout 30 "$APP" set-password "$@"; }
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    if out=$(echo Secret123 | setpriv --reuid=65534 --regid=65534 --clear-groups \
      env ASAN_OPTIONS=detect_leaks=0 "$APP" set-password 2>&1); then
      fail "set-password as uid 65534 was accepted"
    elif grep -q "must be run as root" <<<"$out"; then
      pass "set-password refused to uid 65534: $out"
    else
      fail "set-password as uid 65534: $out"
    fi
  fi
  if out=$(echo Secret123 | setpw 2>&1); then
    fail "set-password was accepted while the server runs"
  elif grep -q "the server is running" <<<"$out"; then
    pass "set-password refused while the server runs"
  else
    fail "set-password with the server running: $out"
  fi
  kill -TERM "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null
  SERVER_PID=""
  local weak
  for weak in short1A secret123 "" Secret1; do
    if out=$(printf '%s\n' "$weak" | setpw 2>&1); then fail "set-password took '$weak'"; fi
  done
  grep -q '^Password' "$state" 2>/dev/null && fail "a refused password reached the state"
  # At a terminal (script's pseudo-terminal): asked twice, never echoed.
  # FIRST SECOND WANTED: typed twice, and whether it is taken.
  if command -v script >/dev/null; then
    local first second wanted
    while read -r first second wanted; do
      rm -f "$state"
      (sleep 0.5; printf '%s\n' "$first"; sleep 0.3; printf '%s\n' "$second"; sleep 0.5) |
        ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" timeout 30 \
          script -qec "$APP set-password" /dev/null >"$WORK/terminal.txt" 2>&1
      if grep -q "$first\|$second" "$WORK/terminal.txt"; then
        fail "the terminal echoed the password: $(tr -d '\r' <"$WORK/terminal.txt")"
      elif [ "$wanted" = taken ] && grep -q "The same again" "$WORK/terminal.txt" &&
        grep -Eq '^Password [0-9a-f]{16}~[0-9a-f]{64}$' "$state"; then
        pass "set-password at a terminal: asked twice, not echoed, stored"
      elif [ "$wanted" = refused ] && grep -q "the two passwords differ" "$WORK/terminal.txt" &&
        ! [ -e "$state" ]; then
        pass "set-password at a terminal refuses two different passwords"
      else
        fail "set-password at a terminal ($first, $second): $(tr -d '\r' <"$WORK/terminal.txt")"
      fi
    done <<'TYPED'
Typed1234 Typed1234 taken
Typed1234 Typed4321 refused
TYPED
  fi
  if ! out=$(printf 'Secret123\n' | setpw 2>&1); then
    fail "set-password: $out"
    return
  fi
  if grep -Eq '^Password [0-9a-f]{16}~[0-9a-f]{64}$' "$state" && ! grep -q Secret123 "$state"; then
    pass "set-password stored a hash: $out"
  else
    fail "the state after set-password: $(cat "$state")"
  fi
  start_server
  # login PASSWORD: what the web login answers (the form carries the
  # session's token, read from the login page first).
  login() {
    local jar="$WORK/cookies" token
    rm -f "$jar"
    token=$(curl -s -m 20 -c "$jar" "http://127.0.0.1:$PORT/security" |
      sed -n 's/.*name="session" value="\([^"]*\)".*/\1/p' | head -1)
    curl -s -m 20 -i -b "$jar" -c "$jar" --data "session=$token&password=$1" \
      "http://127.0.0.1:$PORT/security" >"$WORK/login.html"
  }
  local wrong
  for wrong in Secret124 secret123 Secret12 "" x; do
    login "$wrong"
    if grep -q "Password incorrect" "$WORK/login.html" && ! grep -q "^Set-Cookie: auth=" "$WORK/login.html"; then
      pass "the web login refuses '$wrong'"
    else
      fail "the web login took '$wrong'"
    fi
  done
  login Secret123
  if grep -q "^Set-Cookie: auth=" "$WORK/login.html" && grep -q 'name="old_password"' "$WORK/login.html" &&
    curl -s -m 20 -b "$WORK/cookies" "http://127.0.0.1:$PORT/security" | found 'name="old_password"'; then
    pass "the web login takes the password set-password set"
  else
    fail "the web login refused the password set-password set: $(grep -o 'banner">[^<]*' "$WORK/login.html")"
  fi
}

# kill -9 while a job prints and another waits its turn, then start again:
# the interrupted job ends aborted rather than coming back as printing for
# ever (which blocked the printer), the waiting job prints with no other job
# to set it off, a held job is still there, no stale document stays in the
# spool, and the next job prints.
case_recovery() {
  make_documents
  add_printer p410 410
  local uri="ipp://127.0.0.1:$PORT/ipp/print/p410"
  ipp -f "$WORK/pic.png" "$uri" "$TESTDIR/hold-and-create.test" >/dev/null ||
    fail "the held jobs were refused"
  local held=$(($(sed -n 's/.*job-id (integer) = //p' "$WORK/last-ipptool.txt" | tail -1) - 1))
  cat >"$WORK/long.ps" <<'PS'
%!PS
1 1 20 { pop 0.2 0.6 0.9 setrgbcolor 36 36 540 720 rectfill showpage } for
PS
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sPAPERSIZE=letter \
    -sOutputFile="$WORK/long.pdf" "$WORK/long.ps"
  ipptool -T 5 -t -d doc-format=application/pdf -d job-name=long -f "$WORK/long.pdf" \
    "$uri" "$TESTDIR/print-once.test" >/dev/null 2>&1 &
  local client=$!
  for _ in $(seq 300); do
    [ -s "$WORK/out/p410/long.prn" ] && break
    sleep 0.1
  done
  queue_with "" p410 "$WORK/pic.png" image/png queued || fail "the job behind the long one was not queued"
  # The state file, which PAPPL writes a moment after a change, holds the
  # long job printing and the other pending.
  local state="$WORK/inkband-printer-app.state" saved=""
  for _ in $(seq 100); do
    grep 'name="long"' "$state" 2>/dev/null | found 'state="5"' &&
      grep 'name="queued"' "$state" | found 'state="3"' && saved=yes && break
    sleep 0.1
  done
  [ -n "$saved" ] || fail "the state file never held the long job printing and the next one pending"
  kill -KILL "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null
  wait "$client" 2>/dev/null
  [ -s "$WORK/out/p410/long.prn" ] || fail "the long job had not started printing"
  rm -f "$WORK/out/p410/queued.prn"
  start_server
  uri="ipp://127.0.0.1:$PORT/ipp/print/p410"
  # The interrupted job ends aborted; the waiting one prints.
  local jobs=""
  for _ in $(seq 600); do
    jobs=$(ipptool -c "$uri" "$TESTDIR/find-job.test" 2>&1)
    grep -Eq '^[0-9]+,(long|queued),(pending|processing)' <<<"$jobs" || break
    sleep 0.3
  done
  if grep -q '^[0-9]*,long,aborted,' <<<"$jobs"; then
    pass "the interrupted job ended aborted"
  else
    fail "the interrupted job did not end aborted: $jobs"
  fi
  if grep -q '^[0-9]*,queued,completed,' <<<"$jobs"; then
    check_stream "$WORK/out/p410/queued.prn" CMYK 1 --model 410 --media 0 --quality 10
  else
    fail "the job waiting at the crash did not print: $jobs"
  fi
  if grep -q "^[0-9]*,held,pending-held," <<<"$jobs"; then
    pass "the held job $held is still held"
  else
    fail "the held job $held is gone: $jobs"
  fi
  # Only the held job's files and PAPPL's history of finished jobs (.ipp).
  local files
  files=$(cd "$WORK/spool" && ls | grep -v '\.ipp$')
  if [ -z "$(grep -v -- "-held\.png$" <<<"$files")" ]; then
    pass "no stale document in the spool"
  else
    fail "stale documents in the spool: $files"
  fi
  if ipp -d doc-format=image/png -d job-name=after-crash -f "$WORK/pic.png" "$uri" \
    "$TESTDIR/print-once.test"; then
    check_stream "$WORK/out/p410/after-crash.prn" CMYK 1 --model 410 --media 0 --quality 10
  else
    fail "the job after the restart did not print"
  fi
}

# Jobs in a row: the server's memory stays flat and the spool empties.
# SOAK_JOBS (150 in make test, about 40 s; the note quotes a 1,000-job run)
# small PNG jobs, one after another; the resident size after the first 110
# (PAPPL keeps the last 100 finished jobs, so memory grows until then) is
# compared with the size at the end.
case_soak() {
  make_documents
  add_printer p410 410
  local jobs=${SOAK_JOBS:-150} warm=110 uri="ipp://127.0.0.1:$PORT/ipp/print/p410"
  [ "$jobs" -gt "$warm" ] || jobs=$((warm + 40))
  rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$SERVER_PID/status"; }
  # send N: N jobs from one ipptool, which runs a test file as often as it
  # is named.
  send() {
    local files=() i
    for ((i = 0; i < $1; ++i)); do files+=("$TESTDIR/print-once.test"); done
    ipptool -t -d doc-format=image/png -d job-name=soak -f "$WORK/pic.png" "$uri" "${files[@]}" 2>&1
  }
  local before after out
  out=$(send "$warm")
  before=$(rss)
  out+=$(send $((jobs - warm)))
  after=$(rss)
  local passed
  passed=$(grep -c "Wait for the job to complete.*\[PASS\]" <<<"$out")
  [ "$passed" -eq "$jobs" ] || fail "$passed of the $jobs soak jobs completed: $(grep -m1 -A4 "\[FAIL\]" <<<"$out")"
  # Flat: within 2 MB and 5 %.
  if [ -n "$before" ] && [ -n "$after" ] && [ "$after" -le $((before + 2048 + before / 20)) ]; then
    pass "$jobs jobs: resident $before kB after $warm, $after kB after $jobs"
  else
    fail "$jobs jobs: resident $before kB after $warm, $after kB after $jobs"
  fi
  check_stream "$WORK/out/p410/soak.prn" CMYK 1 --model 410 --media 0 --quality 10
  # No document is left; PAPPL keeps the attributes (.ipp) of the jobs in its
  # history, at most 100, until it cleans the history a minute later.
  local left kept
  left=$(ls -A "$WORK/spool" | grep -v '\.ipp$')
  kept=$(ls -A "$WORK/spool" | grep -c '\.ipp$')
  if [ -z "$left" ] && [ "$kept" -le 100 ]; then
    pass "no document left in the spool after $jobs jobs ($kept job histories)"
  else
    fail "the spool after $jobs jobs: $(head -3 <<<"$left"), $kept job histories"
  fi
}

# The web interface in a real browser: Debian's chromium driven by
# playwright-core (tests/app/browser, installed by scripts/install-deps).
# It adds a printer through the form, prints a test page from the printer's
# page, sees it complete and changes a default; the screenshots go to
# $SCREENSHOT_DIR (the build folder's tests/app/screenshots). The form adds
# network printers at port 9100 only, so the printer (a listener of the
# browser script's), a server of this case's and the browser run in a
# network namespace the case makes. The stream the printer received must be
# sound, and the default is read back over IPP.
case_browser() {
  local dir="$TESTDIR/browser"
  if [ ! -d "$dir/node_modules/playwright-core" ]; then
    fail "playwright-core is not installed in $dir (scripts/install-deps installs it)"
    return
  fi
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns add "inkband-w$$" 2>/dev/null; then
    echo "SKIP: needs root and ip netns"
    exit 77
  fi
  NETNS="inkband-w$$"
  local in_ns=(ip netns exec "$NETNS")
  "${in_ns[@]}" ip link set lo up
  local web="$WORK/web" port2=$((PORT + 1))
  mkdir -p "$web"
  SNAP_COMMON="$web" "${in_ns[@]}" "$APP" server -o listen-hostname=127.0.0.1 \
    -o server-port="$port2" -o log-file="$web/app.log" -o log-level=debug &
  NET_PID=$!
  listening 127.0.0.1 "$port2" "$web/app.log" || true
  local shots=${SCREENSHOT_DIR:-$WORK/screenshots}
  rm -rf "$shots"
  local out status
  out=$(cd "$dir" && timeout 300 "${in_ns[@]}" node web_test.mjs "http://127.0.0.1:$port2" \
    "$shots" "$WORK/web410.prn" 2>&1)
  status=$?
  echo "$out"
  [ "$status" -eq 0 ] || fail "the browser run (screenshots in $shots)"
  [ -s "$WORK/web410.prn" ] &&
    check_stream "$WORK/web410.prn" CMYK 1 --model 410 --media 0 --quality 10
  if "${in_ns[@]}" ipptool -t "ipp://127.0.0.1:$port2/ipp/print/web410" \
    "$TESTDIR/get-default.test" >"$WORK/last-ipptool.txt" 2>&1 &&
    grep -q "print-quality-default (enum) = high" "$WORK/last-ipptool.txt"; then
    pass "the default set in the browser is the printer's: high"
  else
    fail "the default set in the browser: $(grep print-quality-default "$WORK/last-ipptool.txt")"
  fi
}

# The web interface in headless Chromium: the printer page with its
# options. Slow, so not part of make test: run it by hand (README).
case_screenshot() {
  local chrome
  chrome=$(command -v chromium || command -v chromium-browser || true)
  if [ -z "$chrome" ]; then echo "SKIP: no chromium"; exit 77; fi
  add_printer p412 412
  local shot=${SCREENSHOT:-$PWD/printer-app-web.png} flags=()
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  for page in "p412" "p412/printing"; do
    local file="${shot%.png}-${page//\//-}.png"
    timeout 60 "$chrome" --headless --disable-gpu --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$WORK/chrome" "${flags[@]}" \
      --window-size=1200,1400 --screenshot="$file" "http://127.0.0.1:$PORT/$page" >/dev/null 2>&1
    if [ -s "$file" ]; then pass "screenshot of /$page in $file"; else fail "no screenshot of /$page"; fi
  done
  # What the pictures show, read from the page Chromium built.
  local dom
  dom=$(timeout 60 "$chrome" --headless --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$WORK/chrome" "${flags[@]}" --dump-dom "http://127.0.0.1:$PORT/p412/printing" \
    2>/dev/null)
  local want
  for want in "p412" "Printing Defaults" "inkband-quality-code" "inkband-four-planes" "600dpi" \
    "Monochrome" "High"; do
    if grep -qF "$want" <<<"$dom"; then pass "the defaults page shows $want"; else
      fail "the defaults page does not show $want"
    fi
  done
}

# What two builds of the application must print alike (tests/cross compares
# them): a PDF in colour and a JPEG in grey, on two models. The streams are
# copied to OUTPUTS_DIR, named after their jobs.
case_outputs() {
  make_documents
  add_printer p412 412
  add_printer p413 413
  print_jobs <<'JOBS'
p412 doc.pdf application/pdf pdf-colour CMYKcm 3 29 0 colour print-quality=5 media-type=media-29
p413 pic.jpg image/jpeg jpeg-grey K 1 7 15 grey print-quality=3 media-type=media-7 print-color-mode=monochrome
JOBS
  cp "$WORK"/out/p41[23]/*.prn "${OUTPUTS_DIR:?}/"
}

start_server
"case_$CASE"
[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s)"; exit 1; }
echo "all passed"
