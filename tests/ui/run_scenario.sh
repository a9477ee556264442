#!/bin/bash
# Runs one UI scenario in a private X server and D-Bus session (which starts the AT-SPI bus),
# with the program copied into a scratch folder so its settings never touch the build tree.
set -eu
program=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/corvellum-ui.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prog" "$work/run" "$work/media"
chmod 700 "$work/run"
cp "$program" "$work/prog/corvellum"
# The build puts the docs beside the program; they travel with it.
if [ -d "$(dirname "$program")/docs" ]; then cp -r "$(dirname "$program")/docs" "$work/prog/"; fi
export UI_WORK=$work UI_LIB=$here/ui_lib.sh UI_HERE=$here
source "$here/xvfb_lib.sh"
run_headless 280 bash "$scenario"
