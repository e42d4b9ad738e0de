#!/usr/bin/env bash
# Starts the tool from the given build folder. Without a display (a server or a container) the
# tool runs on a virtual X display, so that it still starts; it is then not visible.
set -euo pipefail
build_dir=${1:-build}
tool="$build_dir/app/kvo-config-tool"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting on a virtual X display." >&2
    exec xvfb-run -a "$tool" "${@:2}"
fi
exec "$tool" "${@:2}"
