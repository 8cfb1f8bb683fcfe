#!/usr/bin/env bash
# zjmail export read back by mail readers: Python's mailbox module (mbox and Maildir) and
# bsd-mailx's header list must show the same messages as the program's own listing and views.
# Arguments: the zjmail binary and the source folder.
set -euo pipefail
exec python3 "$2/testing/export_readback.py" "$(realpath "$1")"
