#!/usr/bin/python3
"""Checks a window of the running player through AT-SPI, as a screen reader meets it.

Usage: atspi_dialog.py TITLE [EXPECTED_CONTROL ...]
       atspi_dialog.py --status-bar TEXT   (the main window's status bar has its role and TEXT)
Waits for a window named TITLE, prints every focusable interactive control as "role: name",
and fails when one has neither a name nor a named labelled-by target, or when an expected
control (matched on its own accessible name) ("role: name", e.g. "text: Enter time") is missing. A text control may be given as
"text: name = value" to check its content too.
"""
import sys

import pyatspi

from atspi_common import describe, open_window, relation_problems, shown_controls, walk


def status_bar(text):
    window = open_window("Corvellum", 10, 0.5,
                         lambda app, window: (app.name or "").lower() == "corvellum" and
                         (window.name or "").startswith("Corvellum"))
    if window is None:
        return 1
    bars = []
    walk(window, lambda acc: bars.append(acc) if acc.getRole() == pyatspi.ROLE_STATUS_BAR
         else None)
    if not bars:
        print("no status bar")
        return 1
    print(f"status bar: {bars[0].name}")
    return 0 if text in (bars[0].name or "") else 1


def main():
    if sys.argv[1] == "--status-bar":
        return status_bar(sys.argv[2])
    title = sys.argv[1]
    expected = sys.argv[2:]
    window = open_window(title, 10, 0.5,
                         lambda app, window: (app.name or "").lower() == "corvellum" and
                         window.name == title)
    if window is None:
        return 1
    found = shown_controls(window, combo_focusable=False, read_text=True)
    failed = False
    for role, name, labelled, value in found:
        print(describe(role, name, labelled, value))
        if not name and not labelled:
            print(f"  ^ unnamed {role}")
            failed = True
    for problem in relation_problems(window):
        print(f"  ^ {problem}")
        failed = True
    # Orca's where-am-I and read-title answer for a dialog, not for a frame.
    if window.getRole() != pyatspi.ROLE_DIALOG:
        print(f"  ^ the window is exposed as {window.getRoleName()}, not as a dialog")
        failed = True
    for item in expected:
        role, _, rest = item.partition(": ")
        name, _, value = rest.partition(" = ")
        # The control's own accessible name must be the label: a relation alone is not enough
        # for every screen reader.
        if not any(r == role and n == name and (not value or v == value)
                   for r, n, _, v in found):
            print(f"missing: {item}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
