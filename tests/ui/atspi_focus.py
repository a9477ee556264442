#!/usr/bin/python3
"""Waits for the keyboard focus of a window of the running player to be on a given control, as
a screen reader would find it.

Usage: atspi_focus.py TITLE EXPECTED [SECONDS]
EXPECTED is "role: name" (e.g. "table: Stations:"); a control whose own name is empty matches on
its labelled-by name. The focused object or one of its parents up to the window matches (a
list's focused row is inside the list). Polls up to SECONDS (default 15) and prints what had the focus last
("none" when nothing below the window is focused); exits 0 once the focus matches.
"""
import sys
import time

import pyatspi

from atspi_common import find_window, labelled_by, walk


def describe(acc):
    return f"{acc.getRoleName()}: {acc.name or labelled_by(acc)}"


def focused(window):
    """The focused object and its parents below the window, innermost first."""
    found = []

    def visit(acc):
        if acc != window and acc.getState().contains(pyatspi.STATE_FOCUSED):
            found.append(acc)

    walk(window, visit)
    if not found:
        return ["none"]
    chain = []
    acc = found[-1]
    while acc is not None and acc != window:
        chain.append(describe(acc))
        acc = acc.parent
    return chain


def main():
    title, expected = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 15
    deadline = time.time() + seconds
    seen = "no window"
    while time.time() < deadline:
        window = find_window(title, deadline,
                             lambda app, window: (app.name or "").lower() == "corvellum" and
                             window.name == title)
        if window is None:
            break
        try:
            chain = focused(window)
        except Exception:
            chain = ["none"]
        seen = chain[0]
        if expected in chain:
            print(f"focus: {seen} (in {expected})" if seen != expected else f"focus: {seen}")
            return 0
        time.sleep(0.2)
    print(f"focus: {seen} (expected {expected})")
    return 1


if __name__ == "__main__":
    sys.exit(main())
