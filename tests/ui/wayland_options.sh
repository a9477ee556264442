# On a Wayland desktop with a keyboard (weston nested in Xvfb) and neither a shortcuts portal
# nor an X server for the player: the window is activated and says its title, and the Options
# dialog's Global Hotkeys page says why global hotkeys are unavailable, on the page and on the
# check box a screen reader lands on.
source "$UI_LIB"
xkeys() {
    DISPLAY=$NESTED_DISPLAY xdotool key --delay 150 "$@"
}
start_player
wait_for_line "Corvellum"
xkeys ctrl+comma
$ATSPI shown '^Options$' >/dev/null || fail "Ctrl+, did not open Options"
# Playback, Recording, Downloads, Speech, Movement, then Global Hotkeys.
xkeys ctrl+Next ctrl+Next ctrl+Next ctrl+Next ctrl+Next
page=$($ATSPI texts '^Options$')
reason="Global hotkeys are unavailable: this desktop offers neither the global shortcuts portal nor X11 key grabs. The media keys still work through the desktop's media controls."
echo "$page" | grep -qxF "label: $reason" || fail "the hotkeys page does not say why: $page"
echo "$page" | grep -qxF "check box: Enable global hotkeys / $reason" ||
    fail "the check box does not carry the reason: $page"
# The close a logout asks for ends the dialog too.
stop_player
echo PASS
