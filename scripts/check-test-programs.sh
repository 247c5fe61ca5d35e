#!/bin/bash
# Says which programs the end-to-end tests need are missing, and fails then.
set -u
list="$(cd "$(dirname "$0")" && pwd)/test-programs.txt"
missing=()
while read -r program package; do
    [ -z "$program" ] || [ "${program:0:1}" = "#" ] && continue
    command -v "$program" >/dev/null || missing+=("$program (Debian package $package)")
done <"$list"
if [ ${#missing[@]} -gt 0 ]; then
    echo "The end-to-end tests need programs that are not installed:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    echo "scripts/install-deps.sh installs them; see $list." >&2
    exit 1
fi
