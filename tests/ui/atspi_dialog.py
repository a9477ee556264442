#!/usr/bin/python3
"""Checks a window of the running player through AT-SPI, as a screen reader meets it.

Usage: atspi_dialog.py TITLE [EXPECTED_CONTROL ...]
Waits for a window named TITLE, prints every focusable interactive control as "role: name",
and fails when one has neither a name nor a named labelled-by target, or when an expected
control (matched on its own accessible name) ("role: name", e.g. "text: Enter time") is missing. A text control may be given as
"text: name = value" to check its content too.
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
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or (app.name or "").lower() != "corvellum":
                continue
            for window in app:
                if window is not None and window.name == title:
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


def walk(acc, found):
    try:
        role = acc.getRole()
        states = acc.getState()
    except Exception:
        return
    if role in INTERACTIVE and states.contains(pyatspi.STATE_FOCUSABLE) and \
            states.contains(pyatspi.STATE_SHOWING):
        name = acc.name or ""
        labelled = label_name(acc)
        value = None
        try:
            text = acc.queryText()
            value = text.getText(0, text.characterCount)
        except Exception:
            pass
        found.append((acc.getRoleName(), name, labelled, value))
    for child in acc:
        if child is not None:
            walk(child, found)


def main():
    title = sys.argv[1]
    expected = sys.argv[2:]
    window = find_window(title, time.time() + 10)
    if window is None:
        print(f"no window named '{title}'")
        return 1
    time.sleep(0.5)
    found = []
    walk(window, found)
    failed = False
    for role, name, labelled, value in found:
        print(f"{role}: {name}" + (f" = {value}" if value is not None else "") +
              (f" (labelled by {labelled})" if labelled else ""))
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
