# A start prints no wx debug lines (menu accelerators GTK refuses), and F1 opens the manual that
# the build put beside the program, through the desktop's opener.
source "$UI_LIB"
[ -f "$UI_WORK/prog/docs/manual_en.html" ] || fail "the build put no docs/manual_en.html beside the program"
mkdir -p "$UI_WORK/bin"
cat >"$UI_WORK/bin/xdg-open" <<SH
#!/bin/sh
echo "\$1" >>"$UI_WORK/opened.txt"
SH
chmod +x "$UI_WORK/bin/xdg-open"
export PATH=$UI_WORK/bin:$PATH

start_player
keys F1
wait_for_file_line "$UI_WORK/opened.txt" "$UI_WORK/prog/docs/manual_en.html" ||
    fail "F1 did not open $UI_WORK/prog/docs/manual_en.html (opened: $(cat "$UI_WORK/opened.txt" 2>/dev/null))"
stop_player
if grep -n "Debug:" "$UI_WORK/player.out" >&2; then fail "the player printed wx debug lines"; fi
echo PASS
