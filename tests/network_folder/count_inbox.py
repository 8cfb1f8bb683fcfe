#!/usr/bin/env python3
# Bob's inbox in FOLDER: the messages from alice and from carol, the records in all, and whether
# every file of the folder is whole records, as "whole|torn ALICE CAROL RECORDS".
#   count_inbox.py FOLDER [--direct]
# With --direct the inbox is read past the client's cache (O_DIRECT), as the file server holds
# it: a client may serve pages and a length from before another computer's last appends.
import mmap
import os
import sys

RECORD = 389
folder = sys.argv[1]
direct = "--direct" in sys.argv[2:]
inbox = os.path.join(folder, "sbob@x.org")


def read_all(path):
    if not direct:
        with open(path, "rb") as f:
            return f.read()
    fd = os.open(path, os.O_RDONLY | os.O_DIRECT)
    block = mmap.mmap(-1, 1 << 20)  # page-aligned, as a direct read wants
    data = bytearray()
    try:
        while (got := os.preadv(fd, [block], len(data))) > 0:
            data += block[:got]
    finally:
        os.close(fd)
    return bytes(data)


for attempt in range(2):
    try:
        os.listdir(folder)  # names another computer replaced lead to the new files again
        data = read_all(inbox)
        break
    except OSError:
        if attempt == 1:
            raise
torn = len(data) % RECORD != 0 or any(
    os.path.getsize(os.path.join(folder, f)) % RECORD for f in os.listdir(folder)
    if f not in ("zjmail.txt", "zjmail lock") and os.path.isfile(os.path.join(folder, f)))
subjects = {}
for at in range(0, len(data) - len(data) % RECORD, RECORD):
    record = data[at:at + RECORD]
    sender = record[32:62].split(b"\0")[0].decode(errors="replace")
    subjects.setdefault(sender, set()).add(record[62:112].split(b"\0")[0].decode(errors="replace"))
print("torn" if torn else "whole", len(subjects.get("alice@x.org", ())),
      len(subjects.get("carol@x.org", ())), len(data) // RECORD)
