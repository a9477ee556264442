#!/usr/bin/python3
# Starts Orca for a scenario: orca-private.py PREFS_DIR DEBUG_FILE.
#
# Orca's own launcher looks for every process named "orca" of the user: told to replace them, it
# kills them; otherwise it refuses to start while one runs. Both are wrong next to the screen reader
# of the person running the tests. This launcher runs the same Orca, but under its own process
# name and without that search, so the two never see each other. Braille stays off, as with
# "orca -d braille". It is meant for the scenario's private X server and session bus.
import json
import os
import sys

sys.prefix = "/usr"


def set_process_name(name):
    import ctypes

    libc = ctypes.CDLL("libc.so.6")
    buf = ctypes.create_string_buffer(name.encode())
    libc.prctl(15, ctypes.byref(buf), 0, 0, 0)  # PR_SET_NAME


def name_braille_cells():
    """Orca's braille monitor draws each cell's character in a label AT-SPI cannot reach (the
    cell, a button, takes its name from its first label, a dot). Named after its character,
    each cell of the braille line can be read."""
    from orca import brlmon

    display, clear = brlmon.BrlCell.display, brlmon.BrlCell.clear

    def display_named(self, char, mask=None, isCursorCell=False):
        display(self, char, mask, isCursorCell)
        self.get_accessible().set_name(char)

    def clear_named(self):
        clear(self)
        self.get_accessible().set_name("")

    brlmon.BrlCell.display = display_named
    brlmon.BrlCell.clear = clear_named


def keep_notification_list(path):
    """Writes Orca's list of notification messages to path, oldest first, each time a message
    joins it, so a scenario can read what the list holds."""
    from orca import notification_messages

    save = notification_messages.saveMessage

    def save_and_write(message):
        save(message)
        with open(path, "w") as out:
            for text in notification_messages.notificationMessages:
                out.write(text.replace("\n", " ") + "\n")

    notification_messages.saveMessage = save_and_write


def main():
    prefs_dir, debug_file = sys.argv[1], sys.argv[2]
    sys.argv = ["orca-scenario"]
    set_process_name("orca-scenario")

    from orca import debug

    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_file, "w")

    from orca import orca

    manager = orca.getSettingsManager()
    if not manager:
        print("orca-private: no settings manager", file=sys.stderr)
        return 1
    # A scenario may add settings of its own (the braille monitor, a longer braille flash).
    extra = json.loads(os.environ.get("ORCA_SCENARIO_SETTINGS") or "{}")
    manager.activate(prefs_dir, {"enableBraille": False, **extra})
    if extra.get("enableBrailleMonitor"):
        name_braille_cells()
    notices = os.environ.get("ORCA_SCENARIO_NOTICES")
    if notices:
        keep_notification_list(notices)
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
