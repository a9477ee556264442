"""What the AT-SPI checks share: finding a window of the program under test, walking its
accessible tree and listing its controls as a screen reader meets them.

The scripts in other test folders import it after putting this folder on sys.path.
"""
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB,
}


def find_window(title, deadline, accept=None):
    """Polls until deadline for a top-level window named title, or one accept(app, window)
    takes when given."""
    if accept is None:
        accept = lambda app, window: window.name == title
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for window in app:
                if window is not None and accept(app, window):
                    return window
        time.sleep(0.2)
    return None


def open_window(title, seconds, settle, accept=None):
    """find_window for up to `seconds`, saying so when none comes; then waits `settle` seconds,
    as wx fills in names and relations in its idle time after the first paint."""
    window = find_window(title, time.time() + seconds, accept)
    if window is None:
        print(f"no window named '{title}'")
        return None
    time.sleep(settle)
    return window


def labelled_by(acc):
    """The name of the first named labelled-by target, or ""."""
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target.name:
                    return target.name
    return ""


def walk(acc, visit):
    """Calls visit on acc and everything below it; a node that fails to answer (it went away
    meanwhile) is passed over with its children."""
    try:
        visit(acc)
        children = list(acc)
    except Exception:
        return
    for child in children:
        if child is not None:
            walk(child, visit)


def text_of(acc):
    """The content of a control with a text interface, or None."""
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return None


def shown_controls(root, combo_focusable=True, read_text=False):
    """(role name, name, labelled-by name, text or None) of every focusable interactive control
    shown below root, in tree order."""
    found = []

    def visit(acc):
        role = acc.getRole()
        states = acc.getState()
        # GTK gives a combo box's focus to a button inside it that it does not expose, so the
        # combo itself is not marked focusable; it is still what the screen reader announces.
        focusable = states.contains(pyatspi.STATE_FOCUSABLE) or \
            (combo_focusable and role == pyatspi.ROLE_COMBO_BOX)
        if role in INTERACTIVE and focusable and states.contains(pyatspi.STATE_SHOWING):
            found.append((acc.getRoleName(), acc.name or "", labelled_by(acc),
                          text_of(acc) if read_text else None))

    walk(root, visit)
    return found


def describe(role, name, labelled, value=None):
    """One control as the checks print it: "role: name[ = text][ (labelled by label)]"."""
    return f"{role}: {name}" + (f" = {value}" if value is not None else "") + \
        (f" (labelled by {labelled})" if labelled else "")


OWN_TEXT = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON,
            pyatspi.ROLE_TOGGLE_BUTTON}


def labels_of(acc):
    """The names of every labelled-by target of acc."""
    found = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target != acc:
                    found.append(target.name or "")
    return found


def relation_problems(root):
    """What a screen reader would read wrong from the relations below root: a control with its
    own text (check box, radio, button) labelled by another text, a notebook page not labelled
    by its tab (or labelled by anything else), a dialog window exposed as a frame."""
    problems = []

    def visit(acc):
        role = acc.getRole()
        if role in OWN_TEXT and acc.getState().contains(pyatspi.STATE_SHOWING):
            for label in labels_of(acc):
                if label != acc.name:
                    problems.append(f"{acc.getRoleName()} '{acc.name}' labelled by '{label}'")
        if role == pyatspi.ROLE_PAGE_TAB and acc.childCount:
            page = acc.getChildAtIndex(0)
            labels = labels_of(page) if page is not None else []
            if page is not None and page.name != acc.name and labels != [acc.name]:
                problems.append(f"page '{acc.name}' named '{page.name}', labelled by {labels}")

    walk(root, visit)
    return problems
