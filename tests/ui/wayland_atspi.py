#!/usr/bin/python3
"""What the Wayland scenarios read and do through AT-SPI, where no xdotool reaches the window.

  wayland_atspi.py shown TITLE_REGEX
      waits up to 20 s for a shown top-level window whose name matches; prints its name.
  wayland_atspi.py controls TITLE_REGEX
      prints the role and name of everything in that window's accessible tree.
  wayland_atspi.py hotkeys-page [toggle]
      opens File > Options through the menu item's action, selects the Global Hotkeys tab and
      prints the texts shown on it and the description of its check box, then presses Cancel;
      with "toggle", clicks the check box first (it acts at once).
Exit status 1 when a step finds nothing.
"""
import re
import sys
import time

import pyatspi

sys.path.insert(0, __import__("os").path.dirname(__file__))
from atspi_common import find_window, walk  # noqa: E402


def shown(pattern, seconds=20):
    regex = re.compile(pattern)

    def accept(app, window):
        return regex.search(window.name or "") and \
            window.getState().contains(pyatspi.STATE_SHOWING)

    return find_window(pattern, time.time() + seconds, accept)


def find(root, role, name):
    found = []

    def visit(acc):
        if acc.getRole() == role and (acc.name or "") == name:
            found.append(acc)

    walk(root, visit)
    return found[0] if found else None


def wait_find(root_pattern, role, name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        window = shown(root_pattern, 1)
        if window is not None:
            acc = find(window, role, name)
            if acc is not None:
                return acc
        time.sleep(0.2)
    return None


def act(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("click", "activate", "press"):
            return action.doAction(i)
    return action.doAction(0)


def hotkeys_page(toggle):
    item = wait_find("^Corvellum", pyatspi.ROLE_MENU_ITEM, "Options...")
    if item is None:
        print("no Options... menu item")
        return 1
    act(item)
    tab = wait_find("^Options$", pyatspi.ROLE_PAGE_TAB, "Global Hotkeys")
    if tab is None:
        print("no Global Hotkeys tab in an Options window")
        return 1
    notebook = tab.parent
    notebook.querySelection().selectChild(tab.getIndexInParent())
    time.sleep(1)  # wx names the page's controls at idle time
    page = tab.getChildAtIndex(0) if tab.childCount else tab

    def visit(acc):
        if not acc.getState().contains(pyatspi.STATE_SHOWING):
            return
        if acc.getRole() == pyatspi.ROLE_LABEL and acc.name:
            print("label: " + acc.name.replace("\n", " "))
        if acc.getRole() == pyatspi.ROLE_CHECK_BOX:
            print(f"check box: {acc.name} / {acc.description}".replace("\n", " "))

    walk(page, visit)
    if toggle:
        box = find(page, pyatspi.ROLE_CHECK_BOX, "Enable global hotkeys")
        if box is None:
            print("no Enable global hotkeys check box")
            return 1
        act(box)
        time.sleep(0.5)
    window = shown("^Options$", 2)
    cancel = find(window, pyatspi.ROLE_PUSH_BUTTON, "Cancel") if window else None
    if cancel is not None:
        act(cancel)
    return 0


def main():
    command = sys.argv[1]
    if command == "shown":
        window = shown(sys.argv[2])
        if window is None:
            print(f"no shown window matching '{sys.argv[2]}'")
            return 1
        print(window.name)
        return 0
    if command == "controls":
        window = shown(sys.argv[2])
        if window is None:
            return 1
        time.sleep(1)

        def visit(acc):
            text = (acc.name or "").replace("\n", " ")
            print(f"{acc.getRoleName()}: {text}")

        walk(window, visit)
        return 0
    if command == "hotkeys-page":
        return hotkeys_page(sys.argv[2:] == ["toggle"])
    print(f"unknown command {command}")
    return 2


sys.exit(main())
