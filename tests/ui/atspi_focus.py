#!/usr/bin/python3
"""Waits for the keyboard focus of a window of the running player to be on a given control, as
a screen reader would find it.

Usage: atspi_focus.py TITLE EXPECTED [SECONDS]
EXPECTED is "role: name" (e.g. "table: Stations:"); a control whose own name is empty matches on
its labelled-by name. The focused object or one of its parents up to the window matches (a
list's focused row is inside the list). "role: name / ROW" also asks that the focused list has
a selected row named ROW. Polls up to SECONDS (default 15) and prints what had the focus last
("none" when nothing below the window is focused); exits 0 once the focus matches.
"""
import sys
import time

import pyatspi

from atspi_common import find_window, labelled_by, walk


def describe(acc):
    return f"{acc.getRoleName()}: {acc.name or labelled_by(acc)}"


def selected_rows(window, expected):
    """The names of the selected children of the focused object described as expected."""
    rows = []

    def visit(acc):
        if rows or not acc.getState().contains(pyatspi.STATE_FOCUSED) or \
                describe(acc) != expected:
            return
        try:
            selection = acc.querySelection()
        except NotImplementedError:
            return
        for i in range(selection.nSelectedChildren):
            child = selection.getSelectedChild(i)
            rows.append(child.name if child is not None else "")

    walk(window, visit)
    return rows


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
    expected, _, row = expected.partition(" / ")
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
        rows = selected_rows(window, expected) if row and expected in chain else []
        if row and expected in chain and row not in rows:
            seen = f"{expected} with {rows or 'no row'} selected"
        elif expected in chain:
            print(f"focus: {seen} (in {expected})" if seen != expected else f"focus: {seen}")
            return 0
        time.sleep(0.2)
    print(f"focus: {seen} (expected {expected})")
    return 1


if __name__ == "__main__":
    sys.exit(main())
