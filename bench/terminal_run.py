#!/usr/bin/env python3
"""The wall time of a whole run of zjmail in the terminal: an 80x30 pseudo-terminal of its own,
the keys typed ahead, its output read and thrown away. Prints seconds, or nothing when the run
did not end by itself with status 1 within a minute.
Usage: bench/terminal_run.py ZJMAIL KEYS (KEYS as text, a line feed for Enter)."""
import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time


def main():
    zjmail, keys = sys.argv[1], sys.argv[2].encode()
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("DISPLAY", None)
    start = time.perf_counter()
    program = subprocess.Popen([zjmail, "--backend=terminal"], stdin=slave, stdout=slave,
                               stderr=slave, env=env, start_new_session=True)
    os.close(slave)
    os.write(master, keys)
    deadline = start + 60
    while time.perf_counter() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                if not os.read(master, 65536):
                    break
            except OSError:  # the program has closed the terminal
                break
        elif program.poll() is not None:
            break
    status = program.poll()
    if status is None:
        program.kill()
    end = time.perf_counter()
    program.wait()
    if status == 1:
        print("%.4f" % (end - start))


main()
