# Scheduler and its form: named controls (date and time pickers too); OK with an empty name
# warns and keeps the form open with the focus on the name; a named event is added and said;
# Enter toggles and Delete removes it.
open_dialog scheduler "Scheduler"
check names "Scheduler" \
    "table: Scheduled events (Enter = toggle, Delete = remove, Escape = close):" \
    "push button: Add..." "push button: Edit..." "push button: Close" || fail "Scheduler names"

keys alt+e
wait_for_line "$SPEECH" "No schedule selected"

keys alt+a
focus_window "Add Scheduled Event"
check names "Add Scheduled Event" "text: Name:" "combo box: Action:" "combo box: Source:" \
    "text: File:" "push button: Select file" "text: Date:" "text: Time:" "combo box: Repeat:" \
    "text: Duration:" "combo box: Stop:" "check box: Enabled" "push button: OK" \
    "push button: Cancel" || fail "form names"

keys Return
focus_window "Add Schedule"
check labels alert | grep -qxF "Please enter a name." || fail "no empty-name warning"
keys Return
sleep 0.5
xdotool search --onlyvisible --name '^Add Scheduled Event$' >/dev/null ||
    fail "the form closed on an empty name"
# The focus is back in the name field: typing fills it.
xdotool type --delay 60 "Morning news"
keys Return
wait_for_line "$SPEECH" "Schedule added"
focus_window "Scheduler"
check rows "Scheduler" | grep -q '^\*\[On\] Morning news - Play @ ' || fail "the event is not listed"

keys Return
wait_for_line "$SPEECH" "Disabled"
check rows "Scheduler" | grep -q '^\*\[Off\] Morning news' || fail "the event is not disabled"
keys Delete
wait_for_line "$SPEECH" "Schedule removed"
keys Escape
wait_closed
[ ! -s "$RESULT" ] || fail "events left after Delete"

# Radio source: the station list replaces the file field.
open_dialog form "Add Scheduled Event"
keys Tab Tab Down
sleep 0.5
check names "Add Scheduled Event" "combo box: Radio:" || fail "radio source fields"
check names "Add Scheduled Event" | grep -q "^text: File:" && fail "file field shown for a radio source"
[ "$(check state "Add Scheduled Event" "Radio:")" = "combo box: Radio: enabled" ] ||
    fail "the Radio list with a favorite is not enabled"
keys Escape
wait_closed
[ "$(cat "$RESULT")" = cancel ] || fail "Escape did not cancel the form"

# With no favorites at all, the Radio list is shown disabled and says why.
mkdir -p "$DIALOGS_WORK/empty"
"$DIALOGS_APP" form "$DIALOGS_WORK/empty" >>"$DIALOGS_WORK/app.out" 2>&1 &
APP_PID=$!
focus_window "Add Scheduled Event"
keys Tab Tab Down
sleep 0.5
radio=$(check state "Add Scheduled Event" "Radio:") || fail "no Radio list"
[ "$radio" = "combo box: Radio: disabled (No favorites yet: add a station in the Radio dialog first)" ] ||
    fail "empty Radio list: $radio"
keys Escape
wait_closed
echo PASS
