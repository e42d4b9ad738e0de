#!/usr/bin/python3
"""Starts the tool through the run script on the X display in $DISPLAY, waits for its main window,
closes that window as a user would (the window manager's close request, not a signal), and checks
that the tool ends with exit code 0, without a sanitizer report, and that its boards have stopped.

    check_start.py RUN_SCRIPT BUILD_DIR LOG_FILE
"""

import os
import signal
import subprocess
import sys
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

APPEAR_SECONDS = 30
END_SECONDS = 30


def executable(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe")
    except OSError:
        return None


def environment(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as file:
            return dict(item.split(b"=", 1) for item in file.read().split(b"\0") if b"=" in item)
    except OSError:
        return {}


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie has ended already.
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def processes_of(path, runtime):
    """Processes running the program at path with this check's runtime folder."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and executable(entry) == path and \
                environment(entry).get(b"XDG_RUNTIME_DIR") == runtime:
            found.append(int(entry))
    return found


def main_window(screen, atoms, tool):
    """The tool's mapped top-level window that is no dialog, with its title, or None."""
    for window in screen.root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            pid = window.get_full_property(atoms["_NET_WM_PID"], Xatom.CARDINAL)
            if not pid or executable(pid.value[0]) != tool:
                continue
            if window.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW):
                continue
            name = window.get_full_property(atoms["_NET_WM_NAME"], atoms["UTF8_STRING"])
            return window, name.value.decode() if name else ""
        except xerror.XError:
            continue  # gone meanwhile
    return None


def fail(text, run, log_path):
    print(f"start check: {text}", file=sys.stderr)
    if run.poll() is None:
        os.killpg(run.pid, signal.SIGTERM)
        try:
            run.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
    with open(log_path, errors="replace") as log:
        sys.stderr.write("--- the run's output ---\n" + log.read())
    sys.exit(1)


def main():
    run_script, build_dir, log_path = sys.argv[1:4]
    tool = os.path.realpath(os.path.join(build_dir, "app", "kvo-config-tool"))
    board = os.path.realpath(os.path.join(build_dir, "vboard", "kvo-vboard"))
    runtime = os.environ["XDG_RUNTIME_DIR"].encode()

    connection = xdisplay.Display()
    screen = connection.screen()
    atoms = {name: connection.intern_atom(name) for name in
             ("_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING", "WM_PROTOCOLS", "WM_DELETE_WINDOW")}

    started = time.monotonic()
    with open(log_path, "w") as log:
        run = subprocess.Popen([run_script, build_dir], stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT, start_new_session=True)

    found = None
    while found is None:
        if run.poll() is not None:
            fail(f"the tool ended with exit code {run.returncode} before its window appeared", run, log_path)
        if time.monotonic() - started > APPEAR_SECONDS:
            fail(f"no main window within {APPEAR_SECONDS} s", run, log_path)
        time.sleep(0.1)
        found = main_window(screen, atoms, tool)
    window, title = found
    geometry = window.get_geometry()
    print(f"start check: main window \"{title}\" ({geometry.width}x{geometry.height}) "
          f"mapped after {time.monotonic() - started:.1f} s")

    boards = processes_of(board, runtime)
    if len(boards) != 1:
        fail(f"{len(boards)} virtual boards run beside the tool, not 1", run, log_path)

    protocols = window.get_wm_protocols() or []
    if atoms["WM_DELETE_WINDOW"] not in protocols:
        fail("the main window takes no close request", run, log_path)
    close = xevent.ClientMessage(window=window, client_type=atoms["WM_PROTOCOLS"],
                                 data=(32, [atoms["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0]))
    window.send_event(close, event_mask=X.NoEventMask)
    connection.flush()
    closed = time.monotonic()

    try:
        code = run.wait(END_SECONDS)
    except subprocess.TimeoutExpired:
        fail(f"the tool did not end within {END_SECONDS} s of its window's close", run, log_path)
    if code != 0:
        fail(f"the tool ended with exit code {code}", run, log_path)
    still = [pid for pid in boards if alive(pid)]
    if still:
        fail(f"the virtual board {still} still runs after the tool ended", run, log_path)
    with open(log_path, errors="replace") as log:
        output = log.read()
    if "Sanitizer" in output or "runtime error:" in output:
        fail("the run reported a sanitizer error", run, log_path)
    print(f"start check: the tool ended cleanly {time.monotonic() - closed:.1f} s after its window's close; "
          "its board has stopped")


if __name__ == "__main__":
    main()
