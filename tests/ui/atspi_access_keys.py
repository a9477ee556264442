#!/usr/bin/python3
"""Checks the access keys of a window of the running player as AT-SPI shows them.

Usage: atspi_access_keys.py TITLE [KEY=ROLE ...]
Among the controls shown (the current page of a notebook and the window's own buttons), no two
have the same access key, and no label's access key leads to an object that takes no keys (a
list's scroll pane, say): a label may be for its control alone. Each KEY=ROLE (e.g. "e=table")
asks that the control with that key has that role. Prints "key: role: name" for each key.
"""
import sys
import time

import pyatspi

from atspi_common import labelled_by, open_window, walk

TAKES_KEYS = {
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
}


def key_of(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return ""
    for i in range(action.nActions):
        for binding in action.getKeyBinding(i).split(";"):
            if binding.startswith("<Alt>") and len(binding) == 6:
                return binding[5:].lower()
    return ""


def check(window, wanted):
    keys = {}
    problems = []

    def visit(acc):
        states = acc.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            return
        role = acc.getRole()
        name = acc.name or labelled_by(acc)
        if role == pyatspi.ROLE_LABEL:
            for relation in acc.getRelationSet():
                if relation.getRelationType() != pyatspi.RELATION_LABEL_FOR:
                    continue
                for i in range(relation.getNTargets()):
                    target = relation.getTarget(i)
                    if target is None:
                        continue
                    if target.getRole() not in TAKES_KEYS:
                        problems.append(f"label '{name}' leads to {target.getRoleName()} "
                                        f"'{target.name}', which takes no keys")
            return
        key = key_of(acc)
        if key:
            keys.setdefault(key, []).append(f"{acc.getRoleName()}: {name}")

    walk(window, visit)
    for key in sorted(keys):
        print(f"{key}: {', '.join(keys[key])}")
        if len(keys[key]) > 1:
            problems.append(f"Alt+{key.upper()} belongs to {' and '.join(keys[key])}")
    for key, role in wanted:
        owners = keys.get(key, [])
        if not any(owner.startswith(role + ":") for owner in owners):
            problems.append(f"Alt+{key.upper()} does not lead to a {role}: {owners}")
    return problems


def main():
    title = sys.argv[1]
    wanted = [tuple(arg.split("=", 1)) for arg in sys.argv[2:]]
    window = open_window(title, 10, 0.5,
                         lambda app, window: (app.name or "").lower() == "corvellum" and
                         window.name == title)
    if window is None:
        return 1
    # wx redoes its label links in idle time after a page change: a settled answer counts.
    problems = check(window, wanted)
    deadline = time.time() + 5
    while problems and time.time() < deadline:
        time.sleep(0.5)
        problems = check(window, wanted)
    for problem in problems:
        print(f"  ^ {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
