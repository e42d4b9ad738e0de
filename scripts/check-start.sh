#!/usr/bin/env bash
# Starts the tool that `make run` builds as the run script starts it, with one virtual board
# beside it, on a virtual X display; checks that its main window appears within 30 s, that the
# tool ends cleanly when that window is closed, and that its board has stopped then.
#   scripts/check-start.sh [BUILD_DIR]
# The tool runs with a home of its own, so the check neither reads nor changes the user's settings.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-build}" && pwd)

"$here/install-deps.sh" python3-xlib

work=$(mktemp -d "${TMPDIR:-/tmp}/kvo-start-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime KVO_VBOARDS=1
unset KVO_VBOARD_REGISTRY QT_QPA_PLATFORM WAYLAND_DISPLAY

# Debian's own interpreter, which has the X library the check speaks through.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$here/check_start.py" "$here/run-tool.sh" "$build_dir" "$work/tool.log"
