#!/usr/bin/env bash
# Fails, naming the files, when a C++ source differs from what clang-format makes of it with the
# project's .clang-format. Run with --fix to reformat those files in place.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

formatter=${CLANG_FORMAT:-clang-format}
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')

if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i "${sources[@]}"
    exit 0
fi

# One run over every file; each complaint starts with the file's name.
mapfile -t unformatted < <("$formatter" --dry-run "${sources[@]}" 2>&1 | grep -E '^[^ :]+:[0-9]+:[0-9]+: (warning|error):' | cut -d: -f1 | sort -u)

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "These files differ from clang-format's layout (tools/check-format.sh --fix mends them):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "format: ${#sources[@]} sources as clang-format lays them out"
