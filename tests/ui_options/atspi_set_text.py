#!/usr/bin/python3
"""Usage: atspi_set_text.py TITLE PAGE_INDEX NAME TEXT
Selects a page of the window's notebook, focuses the text control named NAME on it and
replaces its content with TEXT, as typing would."""
import os
import sys
import time

import pyatspi

from atspi_options import find

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from atspi_common import open_window  # noqa: E402


def named_text(acc, name):
    try:
        if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and acc.name == name and \
                acc.getState().contains(pyatspi.STATE_SHOWING):
            return acc
    except Exception:
        return None
    for child in acc:
        if child is not None:
            hit = named_text(child, name)
            if hit is not None:
                return hit
    return None


def main():
    title, page, name, text = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    window = open_window(title, 15, 0.5)
    if window is None:
        return 1
    find(window, pyatspi.ROLE_PAGE_TAB_LIST).querySelection().selectChild(page)
    time.sleep(0.4)
    field = named_text(window, name)
    if field is None:
        print(f"no text named '{name}' on page {page}")
        return 1
    field.queryComponent().grabFocus()
    field.queryEditableText().setTextContents(text)
    time.sleep(0.3)
    return 0


if __name__ == "__main__":
    sys.exit(main())
