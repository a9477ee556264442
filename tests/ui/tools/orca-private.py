#!/usr/bin/python3
# Starts Orca for a scenario: orca-private.py PREFS_DIR DEBUG_FILE.
#
# Orca's own launcher looks for every process named "orca" of the user: told to replace them, it
# kills them; otherwise it refuses to start while one runs. Both are wrong next to the screen reader
# of the person running the tests. This launcher runs the same Orca, but under its own process
# name and without that search, so the two never see each other. Braille stays off, as with
# "orca -d braille". It is meant for the scenario's private X server and session bus.
import sys

sys.prefix = "/usr"


def set_process_name(name):
    import ctypes

    libc = ctypes.CDLL("libc.so.6")
    buf = ctypes.create_string_buffer(name.encode())
    libc.prctl(15, ctypes.byref(buf), 0, 0, 0)  # PR_SET_NAME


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
    manager.activate(prefs_dir, {"enableBraille": False})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
