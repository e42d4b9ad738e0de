"""Writes the files a resource generator makes, or with --check only compares them."""

import sys


def write_or_check(outputs, argv=None):
    """outputs: path -> bytes. Returns the exit status: with --check 1 when a file differs."""
    argv = sys.argv[1:] if argv is None else argv
    if "--check" in argv:
        stale = [str(p) for p, content in outputs.items() if not p.exists() or p.read_bytes() != content]
        for path in stale:
            print(f"out of date: {path}")
        return 1 if stale else 0
    for path, content in outputs.items():
        path.write_bytes(content)
    return 0
