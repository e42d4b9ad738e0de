#!/usr/bin/env bash
# Starts the tool from the given build folder. Without a display (a server or a container) the
# tool runs on a virtual X display, so that it still starts; it is then not visible.
#
# Unless a real evaluation board is plugged in, KVO_VBOARDS virtual boards (default 1, 0 for none)
# run beside the tool for as long as it runs, announced in the registry KVO_VBOARD_REGISTRY. Unless
# that is set, the registry is a folder under the user's runtime folder that keeps its path from
# one run to the next, so the port the connection wizard stored is found again; a tool started
# while another one runs takes the next free folder, so the two never share a board.
set -euo pipefail
build_dir=${1:-build}
tool="$build_dir/app/kvo-config-tool"
here=$(cd "$(dirname "$0")" && pwd)

# The board's USB identifiers, from the one header that defines them.
usb_id() {
    grep -oE "$1 = 0x[0-9A-Fa-f]+" "$here/../hip/BoardUsbIds.h" | sed 's/.*0x//' | tr 'A-F' 'a-f'
}

# Only the machine's USB devices are looked at, a handful, rather than every tty entry: a board
# counts when it matches the identifiers and one of its interfaces carries a serial port.
real_board_present() {
    local vendor product device
    vendor=$(usb_id BOARD_VENDOR_ID)
    product=$(usb_id BOARD_PRODUCT_ID)
    for device in /sys/bus/usb/devices/*; do
        [ -r "$device/idVendor" ] && [ -r "$device/idProduct" ] || continue
        [ "$(<"$device/idVendor")" = "$vendor" ] && [ "$(<"$device/idProduct")" = "$product" ] || continue
        # A ttyACM port sits in the interface's tty folder, a ttyUSB port in the interface itself.
        if compgen -G "$device/*:*/tty*" >/dev/null; then
            return 0
        fi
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
    if [ -n "$made_runtime" ]; then
        rm -rf "$made_runtime"
    fi
}
trap cleanup EXIT

# Qt wants a runtime folder of the user's own (mode 0700) and warns without one; a session
# without a login manager has none, so the tool and its boards get one in the temporary folder,
# kept from one run to the next for the boards' registry. A folder of that name that is not this
# user's own and private is left alone for a new one that goes when the tool ends.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    runtime="${TMPDIR:-/tmp}/kvo-runtime-$(id -u)"
    mkdir -m 700 "$runtime" 2>/dev/null || true
    if [ -d "$runtime" ] && [ ! -L "$runtime" ] && [ -O "$runtime" ] && [ "$(stat -c %a "$runtime")" = 700 ]; then
        export XDG_RUNTIME_DIR=$runtime
    else
        made_runtime=$(mktemp -d "${TMPDIR:-/tmp}/kvo-runtime-XXXXXX")
        chmod 700 "$made_runtime"
        export XDG_RUNTIME_DIR=$made_runtime
    fi
fi

if [ "$boards" -gt 0 ]; then
    if [ -z "${KVO_VBOARD_REGISTRY:-}" ]; then
        # The first registry folder no other run holds; the lock is held for as long as this
        # run's tool or boards live, which inherit it.
        registries="$XDG_RUNTIME_DIR/kvo-vboards"
        mkdir -p "$registries"
        chmod 700 "$registries"
        for ((slot = 0; ; slot++)); do
            if [ "$slot" -ge 100 ]; then
                echo "No free virtual-board registry in $registries." >&2
                exit 1
            fi
            exec {registry_lock}>"$registries/$slot.lock"
            if flock -n "$registry_lock"; then
                break
            fi
            exec {registry_lock}>&-
        done
        export KVO_VBOARD_REGISTRY="$registries/$slot"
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
