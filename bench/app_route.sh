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
#   BASE_APP=/path/to/older/inkband-printer-app bench/app_route.sh doc.pdf
#
# BASE_APP, when set, runs a second server (an earlier build, say) timed in
# the same rounds: app, base, pipe, tool, with the ratio app / base.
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
servers=()
cleanup() {
  local pid
  for pid in "${servers[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# start_app PROGRAM FOLDER: a server with a printer p410, its state in
# FOLDER; sets port.
start_app() {
  local program=$1 state=$2
  mkdir -p "$state/out"
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    port_in_use "$port" || break
  done
  SNAP_COMMON=$state "$program" server -o listen-hostname=127.0.0.1 -o server-port="$port" \
    -o server-hostname=localhost -o log-file="$state/app.log" -o log-level=info &
  servers+=($!)
  for _ in $(seq 100); do
    grep -q "Listening for connections on '127.0.0.1:$port'" "$state/app.log" 2>/dev/null && break
    sleep 0.1
  done
  SNAP_COMMON=$state "$program" add -d p410 -m inkband_410 -v "file://$state/out" >/dev/null
}
start_app "$APP" "$dir/app"
app_port=$port
if [ -n "${BASE_APP:-}" ]; then
  start_app "$BASE_APP" "$dir/base"
  base_port=$port
fi
sed 's/DELAY "0,0.1"/DELAY "0,0.01"/' "$root/tests/app/print-and-wait.test" >"$dir/wait.test"

now() { date +%s.%N; }
app_job() { # job name [port]
  local port=${2:-$app_port}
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
[ -n "${BASE_APP:-}" ] && app_job warm-up "$base_port"
pipe_job
tool_job
if [ -n "${BASE_APP:-}" ] && ! cmp -s "$dir/app/out/warm-up.prn" "$dir/base/out/warm-up.prn"; then
  echo "app_route.sh: note: the app and the base app print different bytes" >&2
fi
echo "app log: $(grep -o 'Printing with .*' "$dir/app/app.log" | head -1)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
if [ -n "${BASE_APP:-}" ]; then
  echo "round  app s  base s   pipe s   tool s   app/pipe  app/tool  app/base"
else
  echo "pair   app s   pipe s   tool s   app/pipe  app/tool"
fi
ratios_pipe=() ratios_tool=() ratios_base=()
for i in $(seq "$PAIRS"); do
  a=$(timed app_job "pair$i")
  [ -n "${BASE_APP:-}" ] && b=$(timed app_job "pair$i" "$base_port")
  p=$(timed pipe_job)
  t=$(timed tool_job)
  ratios_pipe+=("$(ratio "$a" "$p")")
  ratios_tool+=("$(ratio "$a" "$t")")
  if [ -n "${BASE_APP:-}" ]; then
    ratios_base+=("$(ratio "$a" "$b")")
    printf '%4d  %6s  %6s  %7s  %7s   %7s  %8s  %8s\n' "$i" "$a" "$b" "$p" "$t" \
      "${ratios_pipe[-1]}" "${ratios_tool[-1]}" "${ratios_base[-1]}"
  else
    printf '%4d  %6s  %7s  %7s   %7s  %8s\n' "$i" "$a" "$p" "$t" "${ratios_pipe[-1]}" \
      "${ratios_tool[-1]}"
  fi
done
stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  printf "min %.2f, median %.2f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "app / pipe: $(stats "${ratios_pipe[@]}")"
echo "app / tool: $(stats "${ratios_tool[@]}")"
[ -n "${BASE_APP:-}" ] && echo "app / base: $(stats "${ratios_base[@]}")"
true
