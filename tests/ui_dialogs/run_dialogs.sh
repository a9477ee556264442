#!/bin/bash
# Runs one dialog scenario in a private X server and D-Bus session (which starts the AT-SPI
# bus), with a scratch folder for the database, settings and speech record.
set -eu
program=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/corvellum-dialogs.XXXXXX)
trap 'rm -rf "$work"' EXIT
export DIALOGS_APP=$program DIALOGS_WORK=$work DIALOGS_HERE=$here
source "$here/../ui/xvfb_lib.sh"
run_headless 280 bash -c 'source "$DIALOGS_HERE/dialogs_lib.sh"; source "$1"' _ "$scenario"
