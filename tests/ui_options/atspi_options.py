#!/usr/bin/python3
"""Walks every page of the Options dialog through AT-SPI, as a screen reader meets it.

Usage: atspi_options.py TITLE PAGE_COUNT
Selects each page tab in turn and prints every focusable interactive control shown on it as
"role: name"; fails when one has no name of its own, when a page cannot be reached, or when
the number of pages differs.
"""
import sys
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB,
}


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


def find_window(title, deadline):
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == title:
                    return window
        time.sleep(0.2)
    return None


def labelled_by(acc):
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target.name:
                    return target.name
    return ""


def walk(acc, found):
    try:
        role = acc.getRole()
        states = acc.getState()
    except Exception:
        return
    # GTK gives a combo box's focus to a button inside it, so the combo itself is not marked
    # focusable; it is still what the screen reader announces.
    focusable = states.contains(pyatspi.STATE_FOCUSABLE) or role == pyatspi.ROLE_COMBO_BOX
    if role in INTERACTIVE and focusable and states.contains(pyatspi.STATE_SHOWING):
        found.append((acc.getRoleName(), acc.name or "", labelled_by(acc)))
    for child in acc:
        if child is not None:
            walk(child, found)


def main():
    title, pages = sys.argv[1], int(sys.argv[2])
    window = find_window(title, time.time() + 15)
    if window is None:
        print(f"no window named '{title}'")
        return 1
    time.sleep(1.0)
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
        found = []
        walk(window, found)
        controls = [f for f in found if f[0] != "page tab"]
        print(f"== {page_name}: {len(controls)} controls")
        if not controls:
            print("  ^ no control reachable on this page")
            failed = True
        for role, name, label in found:
            if role == "page tab" and index:
                continue
            total += 1
            print(f"  {role}: {name}" + (f" (labelled by {label})" if label else ""))
            # A relation alone is not read by every screen reader: the name itself must be set.
            if not name:
                print(f"  ^ unnamed {role}")
                failed = True
    print(f"{total} controls checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
