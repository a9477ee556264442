# The Debian package's program, unpacked into a scratch root ($PACKAGE_ROOT) and started from
# there as an installed copy: it plays a video through the system's libmpv, answers F12, opens
# its own manual on F1, says that its updates come from the package manager, speaks French
# when asked to, and writes nothing outside its XDG folders.
source "$UI_LIB"
[ -n "${PACKAGE_ROOT:-}" ] || fail "PACKAGE_ROOT is not set"
PLAYER=$PACKAGE_ROOT/usr/bin/corvellum
PROGRAM_DIR=$PACKAGE_ROOT/usr/lib/corvellum
[ -x "$PLAYER" ] || fail "the package has no /usr/bin/corvellum"
export HOME=$UI_WORK/home
mkdir -p "$HOME" "$UI_WORK/cwd" "$XDG_CONFIG_HOME/Corvellum"
cd "$UI_WORK/cwd"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

mkdir -p "$UI_WORK/bin"
cat >"$UI_WORK/bin/xdg-open" <<SH
#!/bin/sh
echo "\$1" >>"$UI_WORK/opened.txt"
SH
chmod +x "$UI_WORK/bin/xdg-open"
export PATH=$UI_WORK/bin:$PATH

# Everything outside the XDG folders that the program could reach: the unpacked root, the home
# folder and the working folder. Sizes and times show any write.
snapshot() {
    find "$PACKAGE_ROOT" "$HOME" "$UI_WORK/cwd" -printf '%p %y %s %T@ %m\n' | sort
}
snapshot >"$UI_WORK/before.txt"

# No OpenGL under Xvfb: libmpv draws with plain X11. An installed copy reads its settings from
# the XDG folder, never from beside the program.
cat >"$XDG_CONFIG_HOME/Corvellum/Corvellum.ini" <<INI
[Video]
VideoOutput=x11
HardwareDecoding=0
INI
make_clip clip.mkv 4 160x120

start_player "$UI_WORK/media/clip.mkv"
if /sbin/ldconfig -p | grep -q 'libmpv\.so\.[12] '; then
    wait_for_line "Playing video"
else
    echo "note: libmpv is not installed here (package libmpv2); the video is not checked" >&2
fi
keys F12
wait_for_line "Keyboard help on"
keys F12
wait_for_line "Keyboard help off"
keys F1
wait_for_file_line "$UI_WORK/opened.txt" "$PROGRAM_DIR/docs/manual_en.html" ||
    fail "F1 did not open the packaged manual (opened: $(cat "$UI_WORK/opened.txt" 2>/dev/null))"
MAIN=$WID
keys alt+h u
wait_for_line "This copy of Corvellum was installed from a package. Updates come from your system's package manager."
focus_new_window '^Check for Updates$' "no Check for Updates box"
xdotool key --window "$WID" Return
WID=$MAIN
stop_player

INI=$XDG_CONFIG_HOME/Corvellum/Corvellum.ini
grep -qx 'Language=en' "$INI" || fail "the settings were not saved in $INI: $(cat "$INI")"
[ -f "$XDG_CONFIG_HOME/Corvellum/Corvellum.db" ] || fail "no database in $XDG_CONFIG_HOME/Corvellum"
sed -i 's/^Language=en$/Language=fr/' "$INI"
start_player
keys F12
wait_for_line "Aide clavier activée"
stop_player

snapshot >"$UI_WORK/after.txt"
if ! diff "$UI_WORK/before.txt" "$UI_WORK/after.txt" >"$UI_WORK/changed.txt"; then
    cat "$UI_WORK/changed.txt" >&2
    fail "the program wrote outside its XDG folders"
fi
echo "PASS: the unpacked package runs as an installed copy"
