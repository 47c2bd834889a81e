#!/usr/bin/env bash
# One PDF page through the printer application against the tool, timed in
# pairs (app, tool, app, tool ...) so that both meet the same machine load:
#
#   app:   Print-Job to a running inkband-printer-app (model 410, A4, plain
#          paper, normal quality, colour), from the request until the job
#          has completed (ipptool polls every 10 ms)
#   pipe:  gs -sDEVICE=ppmraw ... -sOutputFile=- | inkband print -
#          with the same job settings (quality code 10, plain paper)
#   tool:  inkband print doc.pdf (the tool runs Ghostscript itself)
#
# Run by hand (not part of `make test`):
#
#   bench/app_route.sh [doc.pdf]      default: the photo page of
#                                     bench/whole_process.sh ($WORK/photo.pdf)
#   PAIRS=9 APP=... INKBAND=... bench/app_route.sh doc.pdf
#
# Prints every pair and the min and median of the ratios app / pipe and
# app / tool. The server listens on 127.0.0.1 and a free port, with its
# state in a temporary folder, and is stopped by its process id.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
APP=${APP:-$root/build-release/bin/inkband-printer-app}
INKBAND=${INKBAND:-$root/build-release/bin/inkband}
PAIRS=${PAIRS:-7}
PDF=${1:-${WORK:-/tmp/inkband-whole-process}/photo.pdf}
for tool in "$APP" "$INKBAND"; do
  [ -x "$tool" ] || { echo "app_route.sh: $tool not built (release preset)" >&2; exit 1; }
done
for tool in gs ipptool; do
  command -v "$tool" >/dev/null || { echo "app_route.sh: $tool not found" >&2; exit 1; }
done
[ -s "$PDF" ] || { echo "app_route.sh: $PDF not found (run bench/whole_process.sh)" >&2; exit 1; }

dir=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/out"
export SNAP_COMMON=$dir DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  port_in_use "$port" || break
done
"$APP" server -o listen-hostname=127.0.0.1 -o server-port="$port" -o server-hostname=localhost \
  -o log-file="$dir/app.log" -o log-level=info &
server=$!
for _ in $(seq 100); do
  grep -q "Listening for connections on '127.0.0.1:$port'" "$dir/app.log" 2>/dev/null && break
  sleep 0.1
done
"$APP" add -d p410 -m inkband_410 -v "file://$dir/out" >/dev/null
sed 's/DELAY "0,0.1"/DELAY "0,0.01"/' "$root/tests/app/print-and-wait.test" >"$dir/wait.test"

now() { date +%s.%N; }
app_job() { # job name
  ipptool -t -d media-width=21000 -d media-length=29700 -d media-type=stationery \
    -d print-quality=4 -d print-color-mode=color -d copies=1 -d quality-code=auto \
    -d four-planes=false -d doc-format=application/pdf -d job-name="$1" -d end-state=9 \
    -f "$PDF" "ipp://127.0.0.1:$port/ipp/print/p410" "$dir/wait.test" >"$dir/ipptool.txt" 2>&1 || {
    echo "app_route.sh: the job did not complete:" >&2
    tail -5 "$dir/ipptool.txt" >&2
    exit 1
  }
}
settings=(--model 410 --media 0 --quality 10)
pipe_job() {
  gs -q -dNOPAUSE -dBATCH -dSAFER -r600 -sDEVICE=ppmraw -g4661x6716 -dFIXEDMEDIA -dPDFFitPage \
    -sOutputFile=- "$PDF" | "$INKBAND" print - -o "$dir/pipe.ink" "${settings[@]}" -q
}
tool_job() { "$INKBAND" print "$PDF" -o "$dir/tool.ink" "${settings[@]}" -q; }
timed() { # command...: seconds
  local t0
  t0=$(now)
  "$@"
  awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'
}

app_job warm-up
pipe_job
tool_job
echo "app log: $(grep -o 'Printing with .*' "$dir/app.log" | head -1)"
echo "pair   app s   pipe s   tool s   app/pipe  app/tool"
ratios_pipe=() ratios_tool=()
for i in $(seq "$PAIRS"); do
  a=$(timed app_job "pair$i")
  p=$(timed pipe_job)
  t=$(timed tool_job)
  rp=$(awk -v a="$a" -v b="$p" 'BEGIN { printf "%.2f", a / b }')
  rt=$(awk -v a="$a" -v b="$t" 'BEGIN { printf "%.2f", a / b }')
  ratios_pipe+=("$rp")
  ratios_tool+=("$rt")
  printf '%4d  %6s  %7s  %7s   %7s  %8s\n' "$i" "$a" "$p" "$t" "$rp" "$rt"
done
stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  printf "min %.2f, median %.2f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "app / pipe: $(stats "${ratios_pipe[@]}")"
echo "app / tool: $(stats "${ratios_tool[@]}")"
