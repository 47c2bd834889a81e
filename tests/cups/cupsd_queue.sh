#!/usr/bin/env bash
# A private cupsd on 127.0.0.1 and a free port, every folder in a temporary
# one: a queue per model with a file: device, a PDF printed with lp (also
# with -n 2, -o print-quality=3 and a media type), each output validated with inkband
# inspect. cupsd is stopped by its process id.
#   cupsd_queue.sh RASTERTOINKBAND PPD_DIR INKBAND
set -uo pipefail
FILTER=$1 PPD_DIR=$2 INKBAND=$3
. "$(dirname "$0")/cups_script_support.sh"

CUPSD=$(command -v cupsd || echo /usr/sbin/cupsd)
LPADMIN=$(command -v lpadmin || echo /usr/sbin/lpadmin)
[ -x "$CUPSD" ] || skip "cupsd is not installed (cups)"
[ -x "$LPADMIN" ] || skip "lpadmin is not installed (cups-client)"
for tool in lp lpstat gs; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (cups-client, cups-bsd, ghostscript)"
done

make_workdir
make_serverbin "$FILTER"
mkdir -p "$WORK"/{root/ppd,root/ssl,spool,tmp,cache,state,logs,out}
chmod 755 "$WORK"/{root,spool,cache,state,logs}
# The filter runs as lp and writes through cupsd; the device files are
# written by cupsd's backend as lp too.
chmod 1777 "$WORK/tmp" "$WORK/out"
make_pdf "$WORK/doc.pdf" 2

# A DataDir of our own: the system's, with the driver's MIME type for the
# printer's own stream added, as the package installs it.
system_data=$(cups-config --datadir 2>/dev/null || echo /usr/share/cups)
mkdir -p "$WORK/data/mime"
for entry in "$system_data"/*; do
  [ "$(basename "$entry")" = mime ] || ln -s "$entry" "$WORK/data/"
done
for f in "$system_data"/mime/*; do ln -s "$f" "$WORK/data/mime/"; done
cp "$(dirname "$0")/../../cups/inkband.types" "$WORK/data/mime/"

cat >"$WORK/cups-files.conf" <<CONF
ServerRoot $WORK/root
DataDir $WORK/data
RequestRoot $WORK/spool
TempDir $WORK/tmp
CacheDir $WORK/cache
StateDir $WORK/state
ServerBin $WORK/serverbin
AccessLog $WORK/logs/access_log
ErrorLog $WORK/logs/error_log
PageLog $WORK/logs/page_log
FileDevice Yes
CONF

# A free port: one that nothing answers on; cupsd refusing to bind it (taken
# in between) is retried with another.
start_cupsd() {
  local attempt
  for attempt in 1 2 3 4 5; do
    PORT=$((20000 + (RANDOM * 7 + attempt * 131) % 40000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then continue; fi
    cat >"$WORK/root/cupsd.conf" <<CONF
Listen 127.0.0.1:$PORT
Browsing No
LogLevel debug
# Not rotated: a debug log of seven jobs passes 1 MB, and a job whose lines
# went to error_log.O would look unfinished.
MaxLogSize 0
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    "$CUPSD" -f -c "$WORK/root/cupsd.conf" -s "$WORK/cups-files.conf" \
      >"$WORK/logs/cupsd.out" 2>&1 &
    CUPSD_PID=$!
    for _ in $(seq 100); do
      kill -0 "$CUPSD_PID" 2>/dev/null || break
      lpstat -h "127.0.0.1:$PORT" -r 2>/dev/null | grep -q "scheduler is running" && return 0
      sleep 0.1
    done
    kill "$CUPSD_PID" 2>/dev/null
    wait "$CUPSD_PID" 2>/dev/null
    CUPSD_PID=
  done
  fail "cupsd did not start: $(tail -5 "$WORK/logs/cupsd.out" "$WORK/logs/error_log" 2>/dev/null)"
}
start_cupsd
SERVER="127.0.0.1:$PORT"
echo "cupsd $CUPSD_PID on $SERVER"

for model in 410 411 412 413; do
  "$LPADMIN" -h "$SERVER" -p "q$model" -E -v "file://$WORK/out/q$model.prn" \
    -P "$PPD_DIR/inkb$model.ppd" 2>&1 | grep -v -i deprecated
  lpstat -h "$SERVER" -p "q$model" >/dev/null 2>&1 || fail "queue q$model was not added"
done

# print QUEUE LP-OPTIONS...: one job of $DOC (the PDF unless set), waited
# for with a bound of 120 s.
print_and_wait() {
  local queue=$1 id
  shift
  rm -f "$WORK/out/$queue.prn"
  id=$(lp -h "$SERVER" -d "$queue" "$@" "${DOC:-$WORK/doc.pdf}" | sed -n 's/.*request id is \([^ ]*\).*/\1/p')
  [ -n "$id" ] || fail "lp -d $queue $* was refused"
  # Done when cupsd lists the job among the completed ones. A failed lpstat
  # (a busy scheduler on a loaded machine) means "ask again", not "gone".
  local done=0
  for _ in $(seq 1200); do
    if lpstat -h "$SERVER" -W completed -o "$queue" 2>/dev/null | grep "^$id " >/dev/null; then
      done=1
      break
    fi
    if lpstat -h "$SERVER" -p "$queue" 2>/dev/null | grep disabled >/dev/null; then
      fail "$id stopped $queue: $(grep -E "\[Job ${id##*-}\].*(ERROR|stopped)" "$WORK/logs/error_log" | tail -3)"
    fi
    sleep 0.1
  done
  [ "$done" -eq 1 ] || fail "$id did not finish in 120 s"
  # The scheduler may write the job's last log lines just after its state.
  for _ in $(seq 50); do
    grep -q "\[Job ${id##*-}\].*rastertoinkband.*exited with no errors\|\[Job ${id##*-}\] Job completed" \
      "$WORK/logs/error_log" && break
    sleep 0.1
  done
  grep -q "\[Job ${id##*-}\].*rastertoinkband.*exited with no errors\|\[Job ${id##*-}\] Job completed" \
    "$WORK/logs/error_log" || fail "$id did not complete: $(grep "\[Job ${id##*-}\]" "$WORK/logs/error_log" | tail -8)"
  echo "$id on $queue $*: done"
}

for model in 410 411 412 413; do
  print_and_wait "q$model"
  check_stream "$WORK/out/q$model.prn" 2 CMYK 4 --model "$model" --quality 10
done
print_and_wait q410 -n 2
check_stream "$WORK/out/q410.prn" 4 CMYK 4 --model 410 --quality 10
print_and_wait q412 -o print-quality=3
check_stream "$WORK/out/q412.prn" 2 CMYK 1 --model 412 --quality 15
# A media type through the media option; normal quality falls back to the
# one quality code media 29 has on this model.
print_and_wait q413 -o media=Letter,media-29
check_stream "$WORK/out/q413.prn" 2 CMYKcm 4 --model 413 --media 29 --quality 0
# The printer's own stream, recognised by its first bytes, goes to the
# printer unchanged (the PPD's cupsFilter2 pass-through). With no filter to
# run, cupsd writes nothing to a file: device, so this queue has a backend:
# the test's own, which copies the job's file to where its URI says.
cat >"$WORK/capture-backend" <<'BACKEND'
#!/bin/sh
# capture:/PATH: the job (argv 6, or standard input) copied to PATH.
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "test capture"'; exit 0; }
target=${DEVICE_URI#capture:}
if [ -n "$6" ]; then cat "$6" >"$target"; else cat >"$target"; fi
BACKEND
mkdir -p "$WORK/serverbin-raw/backend"
for entry in "$WORK"/serverbin/*; do
  [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$WORK/serverbin-raw/"
done
install -m 755 "$WORK/capture-backend" "$WORK/serverbin-raw/backend/capture"
chmod 755 "$WORK/serverbin-raw" "$WORK/serverbin-raw/backend"
kill "$CUPSD_PID"
wait "$CUPSD_PID" 2>/dev/null
sed -i "s|^ServerBin .*|ServerBin $WORK/serverbin-raw|" "$WORK/cups-files.conf"
start_cupsd
SERVER="127.0.0.1:$PORT"
"$LPADMIN" -h "$SERVER" -p raw411 -E -v "capture:$WORK/out/raw411.prn" -P "$PPD_DIR/inkb411.ppd" 2>&1 |
  grep -v -i deprecated
cp "$(dirname "$0")/../golden/sample-mode1.prn" "$WORK/stream.prn"
RAW_ID=$(lp -h "$SERVER" -d raw411 "$WORK/stream.prn" | sed -n 's/.*request id is raw411-\([^ ]*\).*/\1/p')
[ -n "$RAW_ID" ] || fail "lp refused the printer's own stream"
for _ in $(seq 600); do
  lpstat -h "$SERVER" -W completed -o raw411 2>/dev/null | grep "^raw411-$RAW_ID " >/dev/null && break
  sleep 0.1
done
cmp -s "$WORK/stream.prn" "$WORK/out/raw411.prn" ||
  fail "a job of the printer's own stream did not reach the device unchanged: $(grep "\[Job ${RAW_ID:-}" "$WORK/logs/error_log" | grep -v envp | tail -8)"
echo "the printer's own stream printed unchanged"
echo "all jobs printed and validated"
