#!/bin/bash
# The library's targets, each ratio taken within one benchmark run (three
# repetitions of every benchmark in random order, their medians) and the
# runs repeated: PackBits against libtiff's on sparse (text spans), flat and
# halftone lines, and the photo, sparse CMYK and blank pages against memcpy
# of their input. Given a second benchmark program (an older build), the two
# run in turns, A B A B ..., so that both see the machine's same moments.
# Prints the minimum and the median of each ratio over the rounds.
#
#   bench/library_targets.sh [OLD_INKBAND_BENCH]
#   ROUNDS=7 PATH_NAME=avx2 BENCH=build-release/bin/inkband_bench bench/library_targets.sh
#
# PATH_NAME is the PackBits path the figures are for (avx2, avx512 or
# portable: the one PackBitsEncode takes on this CPU). Needs python3.
set -euo pipefail

ROUNDS=${ROUNDS:-7}
PATH_NAME=${PATH_NAME:-avx2}
BENCH=${BENCH:-build-release/bin/inkband_bench}
OLD=${1:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

filter="BM_PackBits/(spans|flat|halftone)_${PATH_NAME}\$|BM_LibtiffPackBits/(spans|flat|halftone)\$"
filter+="|BM_Page/(blank_six_level|sparse_text_cmyk|photo_six_level)/"

run() { # program label round
  "$1" --benchmark_filter="$filter" --benchmark_min_time=0.2 --benchmark_repetitions=3 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$WORK/$2-$3.json" 2>/dev/null
}

for round in $(seq "$ROUNDS"); do
  if [ -n "$OLD" ]; then run "$OLD" old "$round"; fi
  run "$BENCH" new "$round"
done

python3 - "$WORK" "$PATH_NAME" "$ROUNDS" ${OLD:+old} new <<'EOF'
import json, statistics, sys
work, path, rounds, labels = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
targets = [
    ("PackBits vs libtiff, sparse (>= 5)", "libtiff", "spans"),
    ("PackBits vs libtiff, flat (>= 5)", "libtiff", "flat"),
    ("PackBits vs libtiff, halftone (>= 40)", "libtiff", "halftone"),
    ("photo page vs memcpy (<= 6)", "page", "photo_six_level"),
    ("sparse CMYK page vs memcpy (<= 2)", "page", "sparse_text_cmyk"),
    ("blank page vs memcpy (<= 0.5)", "page", "blank_six_level"),
]
def ratio(benchmarks, kind, name):
    times = {b["run_name"]: b for b in benchmarks if b.get("aggregate_name") == "median"}
    if kind == "libtiff":
        ours = times[f"BM_PackBits/{name}_{path}"]["real_time"]
        return times[f"BM_LibtiffPackBits/{name}"]["real_time"] / ours
    for full, b in times.items():
        if full.startswith(f"BM_Page/{name}/"):
            return b["vs_memcpy"]
results = {label: {t[0]: [] for t in targets} for label in labels}
for label in labels:
    for r in range(1, rounds + 1):
        with open(f"{work}/{label}-{r}.json") as f:
            benchmarks = json.load(f)["benchmarks"]
        for title, kind, name in targets:
            results[label][title].append(ratio(benchmarks, kind, name))
print(f"{rounds} rounds" + (", old and new in turns" if len(labels) == 2 else ""))
for title, _, _ in targets:
    line = f"{title:40}"
    for label in labels:
        values = results[label][title]
        line += f"  {label}: min {min(values):6.2f} median {statistics.median(values):6.2f}"
    print(line)
    for label in labels:
        print(f"{'':40}  {label} runs: " + " ".join(f"{v:.2f}" for v in results[label][title]))
EOF
