# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# The timing of the benchmark scripts, which source it: a command's time in
# milliseconds, the times of each measure kept round after round, and their
# median and spread.

# The milliseconds that a command takes, its output dropped; a command that
# fails stops the benchmark, whose figures would mean nothing.
milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# The least time of three runs of a command.
best_of_three() {
  local least="" t
  for _ in 1 2 3; do
    t=$(milliseconds "$@")
    if [ -z "$least" ] || [ "$t" -lt "$least" ]; then least=$t; fi
  done
  echo "$least"
}

# The times of each measure: keep NAME MS adds one; the rounds take turns, so
# that a busy machine weighs on every measure alike.
declare -A times=()
keep() {
  times[$1]="${times[$1]:-} $2"
}
# Times a command and keeps its time under a name.
measure() {
  local name=$1
  shift
  keep "$name" "$(milliseconds "$@")"
}

# The median, the fastest and the slowest time of a measure.
summary() {
  tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -n | awk '{ t[NR] = $1 } END {
    printf "%d %d %d", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), t[1], t[NR] }'
}
median() {
  local m
  read -r m _ _ <<<"$(summary "$1")"
  echo "$m"
}
spread() {
  local low high
  read -r _ low high <<<"$(summary "$1")"
  echo "$low-$high"
}
