#!/usr/bin/env bash
# Bounded fuzzing of gcnav under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   fuzz/run.sh [SECONDS]        (default 60)
#
# Builds the preset fuzz (clang), seeds a scratch corpus with fuzz/corpus/ and
# with every problem file of examples/ and tests/fixtures/ (each once in echo
# mode and once in prompting mode: the first byte of an input chooses the
# mode; and once more in each with a second byte choosing the ellipsoid or
# --sailings, a finer --every and all three route files), and fuzzes for the
# given time. Exits non-zero on any crash, leak, hang (an input running over
# 30 s: the longest route gcnav writes, 2^21 points on the ellipsoid in three
# files, takes a few seconds under the sanitizers, more on a busy machine),
# memory blow-up or undefined behaviour, leaving the input that caused it in
# the build directory. Route files go to a directory of the scratch space,
# removed with it however the run ends.
# GCNAV_FUZZ_BUILD_DIR overrides the build directory (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${GCNAV_FUZZ_BUILD_DIR:-build/fuzz}

cmake --preset fuzz -B "$build_dir" > /dev/null
cmake --build "$build_dir" --target gcnav_fuzz -j 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts" "$work/tmp"
cp fuzz/corpus/* "$work/corpus/"
for seed in examples/*.txt tests/fixtures/*.txt; do
  [ -f "$seed" ] || continue
  name=$(echo "$seed" | tr '/' '-')
  { printf 'E'; cat "$seed"; } > "$work/corpus/echo-$name"
  { printf 'P'; cat "$seed"; } > "$work/corpus/prompting-$name"
  # Echo on the ellipsoid with --sailings and every route file; prompting on
  # the sphere with --sailings, --every=0.25 and every route file.
  { printf '\005\037'; cat "$seed"; } > "$work/corpus/echo-routes-$name"
  { printf '\020\076'; cat "$seed"; } > "$work/corpus/prompting-routes-$name"
  # Echo with every route file on the ellipsoid, within 62 15' as a voyage at
  # 6.5 knots from a departure; and on the sphere within 20 degrees, by 5
  # degree meridians, at 6.5 knots.
  { printf '\025\037\307'; cat "$seed"; } > "$work/corpus/echo-plan-$name"
  { printf '\025\036\131'; cat "$seed"; } > "$work/corpus/echo-meridians-$name"
done
echo "fuzz: $(ls "$work/corpus" | wc -l) seed inputs, ${seconds} s"

export TMPDIR="$work/tmp"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
"$build_dir/fuzz/gcnav_fuzz" "$work/corpus" \
  -dict=fuzz/gcnav.dict \
  -max_total_time="$seconds" -timeout=30 -report_slow_units=30 -rss_limit_mb=2048 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
  < /dev/null > "$work/log" 2>&1 || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls "$work/artifacts")" ]; then
  tail -n 80 "$work/log"
  kept="$build_dir/fuzz-artifacts"
  mkdir -p "$kept"
  cp "$work"/artifacts/* "$kept/" 2> /dev/null || true
  echo "fuzz: FAILED (exit status $status); inputs kept in $kept;" \
       "reproduce with $build_dir/fuzz/gcnav_fuzz <input>" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)' \
  "$work/log" || true
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
echo "fuzz: ${runs:-?} executions ran clean"
