#!/usr/bin/python3
"""Reads a window of the dialogs test program through AT-SPI, as a screen reader meets it.

atspi_check.py names TITLE [EXPECTED ...]
    prints every focusable interactive control as "role: name"; fails when one has neither a
    name nor a named labelled-by target, when an expected "role: name" is missing, when a
    control with its own text is labelled by another text, or when the window is not exposed
    as a dialog (an alert) to the screen reader.
atspi_check.py rows TITLE
    prints the rows of the window's first table or list, a "*" before the selected ones.
atspi_check.py state TITLE LABEL
    prints "role: LABEL enabled|disabled (description)" for the shown control named or
    labelled LABEL.
atspi_check.py labels TITLE
    prints every label's text (a message box's message is one). TITLE "alert" takes the
    first message box.
"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from atspi_common import (INTERACTIVE, describe, labelled_by, open_window,  # noqa: E402
                          relation_problems, shown_controls, walk)


def is_window(title, window):
    # GTK names a message box after its kind ("Warning"), not its caption.
    return window.name == title or (title == "alert" and window.getRole() == pyatspi.ROLE_ALERT)


def names(window, expected):
    found = shown_controls(window)
    failed = False
    for role, name, labelled, _ in found:
        print(describe(role, name, labelled))
        if not name and not labelled:
            print(f"  ^ unnamed {role}")
            failed = True
    for problem in relation_problems(window):
        print(f"  ^ {problem}")
        failed = True
    if window.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
        print(f"  ^ the window is exposed as {window.getRoleName()}, not as a dialog")
        failed = True
    for item in expected:
        role, _, name = item.partition(": ")
        # A GTK combo box's name is its current value: its label counts through the relation.
        if not any(r == role and (n == name or (r == "combo box" and l == name))
                   for r, n, l, _ in found):
            print(f"missing: {item}")
            failed = True
    return 1 if failed else 0


def rows(window):
    tables = []
    walk(window, lambda acc: tables.append(acc)
         if acc.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE) else None)
    if not tables:
        print("no table")
        return 1
    table = tables[0]
    cells = [c for c in table if c is not None and c.getRole() == pyatspi.ROLE_TABLE_CELL]
    for cell in cells:
        selected = cell.getState().contains(pyatspi.STATE_SELECTED)
        print(("*" if selected else " ") + (cell.name or ""))
    return 0


def state(window, label):
    found = []

    def visit(acc):
        if acc.getState().contains(pyatspi.STATE_SHOWING) and acc.getRole() in INTERACTIVE and \
                (acc.name == label or labelled_by(acc) == label):
            found.append(acc)

    walk(window, visit)
    if not found:
        print(f"no control '{label}'")
        return 1
    acc = found[0]
    enabled = acc.getState().contains(pyatspi.STATE_SENSITIVE)
    print(f"{acc.getRoleName()}: {label} {'enabled' if enabled else 'disabled'}"
          + (f" ({acc.description})" if acc.description else ""))
    return 0


def labels(window):
    walk(window, lambda acc: print(acc.name)
         if acc.getRole() == pyatspi.ROLE_LABEL and acc.name else None)
    return 0


def main():
    command, title = sys.argv[1], sys.argv[2]
    window = open_window(title, 10, 0.5, lambda app, window: is_window(title, window))
    if window is None:
        return 1
    if command == "names":
        return names(window, sys.argv[3:])
    if command == "rows":
        return rows(window)
    if command == "state":
        return state(window, sys.argv[3])
    return labels(window)


if __name__ == "__main__":
    sys.exit(main())
