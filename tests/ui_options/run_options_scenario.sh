#!/bin/bash
# Runs the Options dialog scenario in a private X server and D-Bus session (which starts the
# AT-SPI bus); settings and the audit report stay in a scratch folder.
set -eu
app=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/corvellum-options.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export OPTIONS_APP=$app OPTIONS_WORK=$work OPTIONS_HERE=$here
source "$here/../ui/xvfb_lib.sh"
run_headless 280 bash "$here/options_accessible.sh"
