#!/usr/bin/env bash
# Runs a fuzz target once over every file of its corpus: the regression test
# of the inputs that found faults, and of the seeds.
set -euo pipefail
target="$1"
corpus="$2"
shopt -s nullglob
inputs=("$corpus"/*)
if [ "${#inputs[@]}" -eq 0 ]; then
  echo "no inputs in $corpus" >&2
  exit 1
fi
exec "$target" "${inputs[@]}"
