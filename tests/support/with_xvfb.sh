#!/usr/bin/env bash
# Runs one command against an Xvfb of its own, gone when the command ends:
# for the tests that start a program with a window (the viewer, the
# inspector) or that ask for GLX, while every other test renders without any
# display.
#   with_xvfb.sh COMMAND ARG...   exits with the command's status
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
xvfb_work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-with-xvfb.XXXXXX")
trap 'stop_private_xvfb; rm -rf "$xvfb_work"' EXIT
start_private_xvfb "$xvfb_work" >&2 || exit 1
LD_PRELOAD=$(gl_driver_preload) "$@"
