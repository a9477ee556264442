#!/usr/bin/python3
"""Checks a window of the running player through AT-SPI, as a screen reader meets it.

Usage: atspi_dialog.py TITLE [EXPECTED_CONTROL ...]
Waits for a window named TITLE, prints every focusable interactive control as "role: name",
and fails when one has neither a name nor a named labelled-by target, or when an expected
control (matched on its own accessible name) ("role: name", e.g. "text: Enter time") is missing. A text control may be given as
"text: name = value" to check its content too.
"""
import sys

from atspi_common import describe, open_window, shown_controls


def main():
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
