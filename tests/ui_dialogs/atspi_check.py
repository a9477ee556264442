#!/usr/bin/python3
"""Reads a window of the dialogs test program through AT-SPI, as a screen reader meets it.

atspi_check.py names TITLE [EXPECTED ...]
    prints every focusable interactive control as "role: name"; fails when one has neither a
    name nor a named labelled-by target, or when an expected "role: name" is missing.
atspi_check.py rows TITLE
    prints the rows of the window's first table or list, a "*" before the selected ones.
atspi_check.py labels TITLE
    prints every label's text (a message box's message is one). TITLE "alert" takes the
    first message box.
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


def find_window(title, deadline):
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for window in app:
                if window is None:
                    continue
                # GTK names a message box after its kind ("Warning"), not its caption.
                if window.name == title or (title == "alert" and
                                            window.getRole() == pyatspi.ROLE_ALERT):
                    return window
        time.sleep(0.2)
    return None


def label_name(acc):
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target.name:
                    return target.name
    return ""


def walk(acc, visit):
    try:
        visit(acc)
        children = list(acc)
    except Exception:
        return
    for child in children:
        if child is not None:
            walk(child, visit)


def names(window, expected):
    found = []

    def visit(acc):
        states = acc.getState()
        # GTK's combo box takes focus in an inner button it does not expose: take it as shown.
        focusable = states.contains(pyatspi.STATE_FOCUSABLE) or \
            acc.getRole() == pyatspi.ROLE_COMBO_BOX
        if acc.getRole() in INTERACTIVE and focusable and states.contains(pyatspi.STATE_SHOWING):
            found.append((acc.getRoleName(), acc.name or "", label_name(acc)))

    walk(window, visit)
    failed = False
    for role, name, labelled in found:
        print(f"{role}: {name}" + (f" (labelled by {labelled})" if labelled else ""))
        if not name and not labelled:
            print(f"  ^ unnamed {role}")
            failed = True
    for item in expected:
        role, _, name = item.partition(": ")
        # A GTK combo box's name is its current value: its label counts through the relation.
        if not any(r == role and (n == name or (r == "combo box" and l == name))
                   for r, n, l in found):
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


def labels(window):
    walk(window, lambda acc: print(acc.name)
         if acc.getRole() == pyatspi.ROLE_LABEL and acc.name else None)
    return 0


def main():
    command, title = sys.argv[1], sys.argv[2]
    window = find_window(title, time.time() + 10)
    if window is None:
        print(f"no window named '{title}'")
        return 1
    time.sleep(0.5)
    if command == "names":
        return names(window, sys.argv[3:])
    if command == "rows":
        return rows(window)
    return labels(window)


if __name__ == "__main__":
    sys.exit(main())
