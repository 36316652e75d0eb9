#!/usr/bin/env bash
# The program's list of hot functions (src/app/tovin/rpstovin/hot_text.txt),
# which its link places together at the start of the text: the functions
# the given runs call, those of the first run first, as callgrind names them
# (mangled), kept to those the binary defines.  Spread over the whole text,
# the code a one-query run calls took over a hundred page faults.
# Usage: scripts/hot_text.sh <rpstovin> <out> '<arguments of a run>'...
set -euo pipefail
bin=${1:?usage: $0 <rpstovin> <out> '<arguments of a run>'...}
out=${2:?usage: $0 <rpstovin> <out> '<arguments of a run>'...}
shift 2
[ $# -gt 0 ] || { echo "no runs given" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
n=0
for run in "$@"; do
  n=$((n + 1))
  # shellcheck disable=SC2086  # a run's arguments are split on purpose
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$tmp/run$n" \
    "$bin" $run > /dev/null 2> "$tmp/run$n.log"
done
nm --defined-only "$bin" | awk '$2 ~ /^[tTwW]$/ {print $3}' | sort -u > "$tmp/defined"
{
  echo "# Written by scripts/hot_text.sh from $n runs; one mangled name a line."
  for i in $(seq "$n"); do
    sed -nE 's/^c?fn=\([0-9]+\) //p' "$tmp/run$i"
  done | awk 'NR == FNR {defined[$0] = 1; next} ($0 in defined) && !seen[$0]++' "$tmp/defined" -
} > "$out"
