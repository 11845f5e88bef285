#!/usr/bin/env bash
# Compares the names a shared library exports with the functions its C header declares.
# usage: check_exports.sh LIBRARY HEADER PREFIX
set -euo pipefail
lib=${1:?usage: check_exports.sh LIBRARY HEADER PREFIX}
header=${2:?}
prefix=${3:?}

exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort -u)
declared=$(grep -oE "\b${prefix}[a-z_0-9]*\(" "$header" | tr -d '(' | sort -u)
if [ "$exported" != "$declared" ]; then
  echo "check_exports: $lib exports other names than $header declares" >&2
  diff <(echo "$declared") <(echo "$exported") | sed 's/^</  declared only:/; s/^>/  exported only:/' >&2 || true
  exit 1
fi
echo "check_exports: $(echo "$exported" | wc -l) names, as the header declares"
