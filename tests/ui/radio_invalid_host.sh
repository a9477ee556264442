# A directory address that is not a host (here one with a path) is an error the user hears when
# searching; the search never goes to the public directory instead, nor anywhere else.
source "$UI_LIB"

# Answers everything and logs what it was asked: nothing may reach it through the bad value.
mkdir -p "$UI_WORK/served"
serve_folder "$UI_WORK/served"
export CORVELLUM_RADIOBROWSER_URL=http://127.0.0.1:$SERVER_PORT/api

start_player
keys ctrl+r
focus_dialog "Internet Radio"
keys ctrl+Page_Down
sleep 0.5
xdotool type --delay 80 "loop"
keys Return
wait_for_line "The server address set for this service is not valid"
grep -qx "Searching" "$SPEECH" && fail "a search was started"
[ ! -s "$UI_WORK/requests.txt" ] || fail "requests were made: $(cat "$UI_WORK/requests.txt")"
keys Escape
stop_player
grep -rqF 'CORVELLUM_RADIOBROWSER_URL is not a host or base URL: "http://127.0.0.1:' \
    "$UI_WORK/state" || fail "the bad value was not logged"
