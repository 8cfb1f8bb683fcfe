#!/usr/bin/env python3
# Holds the folder's lock for a while, as a program in the middle of a file operation does:
#   hold_lock.py LOCK_FILE SECONDS
import fcntl
import os
import sys
import time

fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("holding", flush=True)
time.sleep(float(sys.argv[2]))
