#!/usr/bin/python3
"""What the Wayland scenarios read through AT-SPI, where no xdotool reaches the window.

  wayland_atspi.py shown TITLE_REGEX
      waits up to 20 s for a shown top-level window whose name matches; prints its name.
  wayland_atspi.py controls TITLE_REGEX
      prints the role and name of everything in that window's accessible tree.
  wayland_atspi.py texts TITLE_REGEX
      prints the shown labels ("label: TEXT") and check boxes ("check box: NAME / DESCRIPTION")
      of that window.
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
    if command == "texts":
        window = shown(sys.argv[2])
        if window is None:
            return 1
        time.sleep(1)  # wx names the controls at idle time

        def visit(acc):
            if not acc.getState().contains(pyatspi.STATE_SHOWING):
                return
            if acc.getRole() == pyatspi.ROLE_LABEL and acc.name:
                print("label: " + acc.name.replace("\n", " "))
            if acc.getRole() == pyatspi.ROLE_CHECK_BOX:
                print(f"check box: {acc.name} / {acc.description}".replace("\n", " "))

        walk(window, visit)
        return 0
    print(f"unknown command {command}")
    return 2


sys.exit(main())
