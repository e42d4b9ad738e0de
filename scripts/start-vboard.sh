#!/usr/bin/env bash
# Starts one virtual evaluation board in the background and waits until it is announced.
#   scripts/start-vboard.sh BUILD_DIR [kvo-vboard options...]
# The board goes into the registry folder $KVO_VBOARD_REGISTRY (made when missing); its output goes
# to NAME.log there. Prints the board's process id; stop the board with kill.
set -euo pipefail
build_dir=${1:?usage: start-vboard.sh BUILD_DIR [kvo-vboard options...]}
shift
: "${KVO_VBOARD_REGISTRY:?set KVO_VBOARD_REGISTRY to the registry folder}"
board="$build_dir/vboard/kvo-vboard"
if [ ! -x "$board" ]; then
    echo "No virtual board at $board: build it first (cmake --build $build_dir --target kvo-vboard)." >&2
    exit 1
fi

name=vboard0
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    if [ "${args[i]}" = "--name" ] && [ $((i + 1)) -lt ${#args[@]} ]; then
        name=${args[i + 1]}
    fi
done

mkdir -p "$KVO_VBOARD_REGISTRY"
chmod 700 "$KVO_VBOARD_REGISTRY"
log="$KVO_VBOARD_REGISTRY/$name.log"
"$board" "$@" >"$log" 2>&1 &
pid=$!
# The control socket comes up first; the entry follows unless the board starts unplugged.
for _ in $(seq 100); do
    if [ -S "$KVO_VBOARD_REGISTRY/$name.sock" ] && grep -q "^kvo-vboard" "$log"; then
        echo "$pid"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        cat "$log" >&2
        exit 1
    fi
    sleep 0.05
done
echo "The virtual board $name did not come up; see $log." >&2
kill "$pid" 2>/dev/null || true
exit 1
