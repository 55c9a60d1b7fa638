#!/usr/bin/env python3
"""Runs one command with its output discarded and prints what the kernel accounted for it:
"<wall seconds> <peak resident KB> <user CPU seconds> <system CPU seconds>", the times to the
microsecond. /usr/bin/time rounds CPU time to hundredths, which is too coarse for conversions
that take a tenth of a second. Exits with the command's status."""
import os
import sys
import time


def main():
    if len(sys.argv) < 2:
        print("usage: measure_process.py COMMAND [ARGUMENT ...]", file=sys.stderr)
        return 2
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    print(f"{wall:.6f} {usage.ru_maxrss} {usage.ru_utime:.6f} {usage.ru_stime:.6f}")
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
