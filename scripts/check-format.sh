#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the repository differs from what its .clang-format
# makes of it. Reformat with: scripts/check-format.sh --fix
#   scripts/check-format.sh [--fix] [CLANG_FORMAT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
    shift
fi
clang_format=${1:-clang-format}

cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||')
fi

if [ "$fix" -eq 1 ]; then
    "$clang_format" -i "${files[@]}"
    exit 0
fi
# In batches, one clang-format per batch; --dry-run names every place that differs. Each batch
# prints its files in one write, so that batches running side by side do not mix their lines.
unformatted=$(printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" sh -c '
    f=$1; shift
    out=$("$f" --dry-run "$@" 2>&1 | grep -o "^[^ :]*:[0-9]*:[0-9]*: warning" | cut -d: -f1 | sort -u)
    [ -z "$out" ] || printf "%s\n" "$out"' _ "$clang_format" | sort -u | sed 's/^/  /')
if [ -n "$unformatted" ]; then
    printf 'Not in the repository'"'"'s format (scripts/check-format.sh --fix):\n%s\n' "$unformatted" >&2
    exit 1
fi
echo "${#files[@]} sources in the repository's format"
