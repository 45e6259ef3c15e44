#!/bin/sh
# How long gcnav-chart's land check takes on a long route: the voyage of
# examples/falmouth-antigua.txt (4324 nautical miles) with a waypoint every
# 0.4325 nautical miles, a route of 10,000 points, checked against the
# finest GSHHG shorelines installed. Prints the points, the shorelines and
# the median of the wall-clock times of RUNS runs (5).
#
#   bench/chart_check.sh [BUILD_DIR] [RUNS]    # BUILD_DIR: build/test
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build/test}
runs=${2:-5}
problems=$source_dir/examples/falmouth-antigua.txt
options='--voyage --every=0.4325'

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
# shellcheck disable=SC2086 # the options are words
"$build_dir/gcnav" $options --csv="$scratch/route.csv" "$problems" /dev/null
points=$(($(wc -l <"$scratch/route.csv") - 1))
shorelines=$("$build_dir/gcnav-chart" --check "$problems" $options 2>&1 |
  sed -n 's/.*(GSHHG \(.*\))$/\1/p' | head -n 1)
i=0
while [ "$i" -lt "$runs" ]; do
  start=$(date +%s.%N)
  "$build_dir/gcnav-chart" --check "$problems" $options 2>/dev/null || :
  end=$(date +%s.%N)
  echo "$start $end"
  i=$((i + 1))
done | awk -v points="$points" -v shorelines="${shorelines:-the finest installed}" '
  { t[NR] = $2 - $1 }
  END {
    n = NR; for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (t[j] < t[i]) { x = t[i]; t[i] = t[j]; t[j] = x }
    printf "land check of a route of %d points (GSHHG %s): median %.2f s of %d runs\n",
      points, shorelines, t[int((n + 1) / 2)], n
  }'
