#!/usr/bin/python3
# Prints the line Orca's braille monitor shows, as AT-SPI reads it: braille_line.py WAIT TEXT
# polls up to WAIT seconds for a line holding TEXT and prints the last line read either way
# (exit status 0 when found). Each cell of the monitor is a button named after its character
# (tools/orca-private.py names them).
import sys
import time

import pyatspi


def monitor_line():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is None or window.name != "Braille Monitor":
                continue
            cells = []

            def visit(acc):
                if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                    x = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x
                    cells.append((x, acc.name or " "))
                    return
                for child in acc:
                    if child is not None:
                        visit(child)

            visit(window)
            # The grid lists its cells last first; the line reads left to right.
            return "".join(name for _, name in sorted(cells))
    return None


def main():
    wait, text = float(sys.argv[1]), sys.argv[2]
    deadline = time.time() + wait
    line = None
    while True:
        try:
            line = monitor_line()
        except Exception:  # the window went away while it was read
            line = None
        if line is not None and text in line:
            print(line.rstrip())
            return 0
        if time.time() > deadline:
            print("(no braille monitor)" if line is None else line.rstrip())
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
