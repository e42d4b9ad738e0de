#!/usr/bin/env bash
# Starts the tool from the given build folder. Without a display (a server or a container) the
# tool runs on a virtual X display, so that it still starts; it is then not visible.
#
# Unless a real evaluation board is plugged in, KVO_VBOARDS virtual boards (default 1, 0 for none)
# run beside the tool for as long as it runs, announced in the registry KVO_VBOARD_REGISTRY (a new
# temporary folder unless set).
set -euo pipefail
build_dir=${1:-build}
tool="$build_dir/app/kvo-config-tool"
here=$(cd "$(dirname "$0")" && pwd)

# The board's USB identifiers, from the one header that defines them.
usb_id() {
    grep -oE "$1 = 0x[0-9A-Fa-f]+" "$here/../hip/BoardUsbIds.h" | sed 's/.*0x//' | tr 'A-F' 'a-f'
}

real_board_present() {
    local vendor product tty dir
    vendor=$(usb_id BOARD_VENDOR_ID)
    product=$(usb_id BOARD_PRODUCT_ID)
    for tty in /sys/class/tty/*; do
        dir=$(readlink -f "$tty/device" 2>/dev/null) || continue
        while [ -n "$dir" ] && [ "$dir" != "/" ]; do
            if [ -r "$dir/idVendor" ]; then
                [ "$(cat "$dir/idVendor")" = "$vendor" ] && [ "$(cat "$dir/idProduct")" = "$product" ] && return 0
                break
            fi
            dir=$(dirname "$dir")
        done
    done
    return 1
}

boards=${KVO_VBOARDS:-1}
if ! [[ "$boards" =~ ^[0-9]+$ ]]; then
    echo "KVO_VBOARDS must be a number of boards, not \"$boards\"." >&2
    exit 1
fi
if [ "$boards" -gt 0 ] && real_board_present; then
    echo "An evaluation board is plugged in: no virtual board started." >&2
    boards=0
fi

pids=()
made_registry=
made_runtime=
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # The boards are not our children: watch them end, so they have removed their entries.
    for pid in "${pids[@]}"; do
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
    done
    if [ -n "$made_registry" ]; then
        rm -rf "$made_registry"
    fi
    if [ -n "$made_runtime" ]; then
        rm -rf "$made_runtime"
    fi
}
trap cleanup EXIT

# Qt wants a runtime folder of the user's own (mode 0700) and warns without one; a session
# without a login manager has none, so the tool and its boards get a private one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    made_runtime=$(mktemp -d "${TMPDIR:-/tmp}/kvo-runtime-XXXXXX")
    chmod 700 "$made_runtime"
    export XDG_RUNTIME_DIR=$made_runtime
fi

if [ "$boards" -gt 0 ]; then
    if [ -z "${KVO_VBOARD_REGISTRY:-}" ]; then
        made_registry=$(mktemp -d "${TMPDIR:-/tmp}/kvo-vboards-XXXXXX")
        export KVO_VBOARD_REGISTRY=$made_registry
    fi
    export KVO_VBOARD_REGISTRY
    for ((i = 0; i < boards; i++)); do
        pids+=("$("$here/start-vboard.sh" "$build_dir" --name "vboard$i")")
        echo "Virtual board vboard$i on $KVO_VBOARD_REGISTRY/vboard$i.tty" >&2
    done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting on a virtual X display." >&2
    xvfb-run -a "$tool" "${@:2}"
else
    "$tool" "${@:2}"
fi
