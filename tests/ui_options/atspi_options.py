#!/usr/bin/python3
"""Walks every page of the Options dialog through AT-SPI, as a screen reader meets it.

Usage: atspi_options.py TITLE PAGE_COUNT
Selects each page tab in turn and prints every focusable interactive control shown on it as
"role: name"; fails when one has no name of its own, when a page cannot be reached, or when
the number of pages differs; also when a control with its own text is labelled by another
text or a page is not labelled by its tab (each page is checked while it is shown).
"""
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from atspi_common import describe, open_window, relation_problems, shown_controls  # noqa: E402


def find(acc, role):
    if acc is None:
        return None
    try:
        if acc.getRole() == role:
            return acc
    except Exception:
        return None
    for child in acc:
        hit = find(child, role)
        if hit is not None:
            return hit
    return None


def main():
    title, pages = sys.argv[1], int(sys.argv[2])
    window = open_window(title, 15, 1.0)
    if window is None:
        return 1
    tabs = find(window, pyatspi.ROLE_PAGE_TAB_LIST)
    if tabs is None or tabs.childCount != pages:
        print(f"expected {pages} pages, found {tabs.childCount if tabs else 'no tab list'}")
        return 1
    failed = False
    total = 0
    for index in range(pages):
        tabs.querySelection().selectChild(index)
        time.sleep(0.4)
        page_name = tabs.getChildAtIndex(index).name
        for problem in relation_problems(window):
            print(f"  ^ {problem}")
            failed = True
        found = shown_controls(window)
        controls = [f for f in found if f[0] != "page tab"]
        print(f"== {page_name}: {len(controls)} controls")
        if not controls:
            print("  ^ no control reachable on this page")
            failed = True
        for role, name, label, _ in found:
            if role == "page tab" and index:
                continue
            total += 1
            print("  " + describe(role, name, label))
            # A relation alone is not read by every screen reader: the name itself must be set.
            if not name:
                print(f"  ^ unnamed {role}")
                failed = True
    print(f"{total} controls checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
