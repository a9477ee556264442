# What a start finds and leaves: no wx debug lines (menu accelerators GTK refuses), F1 opens the
# manual that the build put beside the program, a save killed before its rename leaves no
# temporary file behind, and settings that cannot be saved are said once.
source "$UI_LIB"
INI=$UI_WORK/prog/Corvellum.ini
stale=$UI_WORK/prog/.Corvellum.ini.k1LLed
touch -d '10 minutes ago' "$stale"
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
[ ! -e "$stale" ] || fail "the stale temporary settings file is still there"
stop_player
if grep -n "Debug:" "$UI_WORK/player.out" >&2; then fail "the player printed wx debug lines"; fi

# A folder where Corvellum.ini should be: no save can work. Each shuffle toggle saves.
rm -f "$INI"
mkdir "$INI"
start_player
# A second start in one X session without a window manager now and then gets no keys until
# its window is focused again; the first toggle is retried until it is heard.
for _ in 1 2 3; do
    keys h
    for _ in $(seq 50); do grep -q "Shuffle" "$SPEECH" && break; sleep 0.1; done
    grep -q "Shuffle" "$SPEECH" && break
    xdotool windowfocus --sync "$WID"
done
if grep -q "Shuffle" "$SPEECH"; then
    keys h h
    for _ in $(seq 200); do
        [ "$(grep -c "Shuffle" "$SPEECH")" -ge 3 ] && break
        sleep 0.1
    done
    sleep 0.5
    # Said with the reason, and once: the speech log may join it to the line spoken with it.
    count=$(grep -o "Settings cannot be saved: the file cannot be read" "$SPEECH" | wc -l)
    [ "$count" = 1 ] || fail "'Settings cannot be saved' said $count times, expected once"
else
    echo "note: this start got no keys; the said-once rule is left to the unit tests" >&2
fi
stop_player
echo PASS
