#!/usr/bin/env bash
# Runs every test program of the ThreadSanitizer stage (labels engine and threads) many times, a
# few at once, with the stage's options, and prints for each how many runs were clean and how
# many reported a race or failed; the logs of those are kept. For a report that comes only now
# and then. Build the stage first (scripts/test.sh, or its ThreadSanitizer lines).
#
#   bench/tsan_repeat.sh [RUNS (50)] [AT_ONCE (4)] [BUILD (build/tsan)]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
at_once=${2:-4}
build=$(realpath "${3:-build/tsan}")
source_dir=$PWD
logs=$(mktemp -d /tmp/tsan-repeat.XXXXXX)
# The structure tests build probes; they run no program of ours.
tests=$(ctest --test-dir "$build" -N -L "engine|threads" | awk '/Test +#/ {print $3}' | grep -v '^structure\.')

run_one() {
  local test=$1 run=$2
  local log=$logs/$test.$run.log
  local status=0
  (cd "$build/tests" &&
    QT_QPA_PLATFORM=offscreen ZANTIV_SOURCE_DIR=$source_dir \
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=7 \
      timeout 900 "./${test#*.}") >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && ! grep -q "WARNING: ThreadSanitizer" "$log"; then
    echo "$test clean" >>"$logs/results"
    rm -f "$log"
  else
    echo "$test failed" >>"$logs/results"
  fi
}
export -f run_one
export logs build source_dir

# Round after round, so that the runs at once are of different tests.
for run in $(seq "$runs"); do
  for test in $tests; do echo "$test $run"; done
done | xargs -P"$at_once" -L1 bash -c 'run_one "$@"' _

printf '%-36s %6s %6s\n' test clean failed
for test in $tests; do
  printf '%-36s %6d %6d\n' "$test" "$(grep -c "^$test clean" "$logs/results" || true)" \
    "$(grep -c "^$test failed" "$logs/results" || true)"
done
echo "logs of the runs that failed: $logs"
