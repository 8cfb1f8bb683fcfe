"""zjmail export against mail readers.

A folder is filled through the program's own screens (registration, compose), the inbox is
listed and every message viewed in a headless run with a trace, then the inbox is exported as
mbox and as Maildir and read back with Python's mailbox module and bsd-mailx: the count, order,
senders, subjects and bodies must be what the screens showed, every address one a reader takes
(the administrator's too), and each Maildir file dated as its message. Also: the sent copies
share the inbox copies' Message-IDs, an existing OUT is refused, --append adds only the messages
OUT does not hold, and a wrong password exports nothing.
Usage: export_readback.py ZJMAIL
"""

import email.header
import email.utils
import fcntl
import json
import mailbox
import os
import pty
import re
import struct
import subprocess
import sys
import tempfile
import termios

ZJMAIL = os.path.abspath(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(folder, args, stdin=b""):
    return subprocess.run([ZJMAIL] + args, cwd=folder, input=stdin, capture_output=True)


def headless(folder, keys, trace=None):
    with open(os.path.join(folder, "keys"), "wb") as f:
        f.write(keys)
    args = ["--keys=keys"] + (["--trace=" + trace] if trace else [])
    result = run(folder, args)
    assert result.returncode == 1, result.stderr


def registration(name, address):
    return b"2\n" + name + b"\r" + name + b"\rCity\r" + address + b"\npw\r"


def send(to, subject, body):
    return b"1\n" + to + b"\n" + subject + b"\n" + body + b"#\nk"


# The messages Ann sends Bob, after his welcome message.
FULL_WIDTH = bytes(range(0xB0, 0xB0 + 24)) + b" Caf\x82 " + b"\xe1" * 19  # 49 characters
SENT = [
    (b"Greetings", b"line one\nline two"),
    (b"From lines", b"From the start\n>From quoted once\nnot From here\nFrom again"),
    (b"Gr\x81\xe1e \x82t\xe9", b"Caf\x82 \x9b 12\xf8 \xdb\xb1\nna\xa4ve"),
    (FULL_WIDTH, b"a subject as wide as its field"),
]


def trace_text(record):
    # Each byte b of the system's text is the character U+00b in the trace.
    return bytes(ord(c) for c in record["text"])


def screens_of(trace_file):
    """The console text between key presses, as the system's bytes decoded from code page 437."""
    chunks, text = [], b""
    with open(trace_file) as f:
        for line in f:
            r = json.loads(line)
            if r["op"] in ("write", "echo"):
                text += trace_text(r)
            elif r["op"] == "key":
                chunks.append(text.decode("cp437"))
                text = b""
    return chunks


def program_view(folder):
    """The inbox rows the listing showed, and every message as its view showed it."""
    ids = [1, 16, 17, 18, 19]
    keys = b"k" + b"1\nbob@x.org\npw\r" + b"2\n0\n"
    for i in ids:
        keys += b"2\n1\n" + str(i).encode() + b"\nk"
    keys += b"5\n3\n"
    trace = os.path.join(folder, "trace.jsonl")
    headless(folder, keys, trace)
    chunks = screens_of(trace)
    listing = next(c for c in chunks if "Inbox Mail Information" in c or "Msg Id" in c)
    rows = listing.split("/*" * 39 + "\n")[2].split("\n\n\t\t1 for Read")[0].splitlines()
    view = re.compile(r"\n\nFrom    :: (.*?)\n\nSubject :: (.*?)\n\nDate    :: (.*?)\n\n"
                      r"Message :: \n\n(.*)\Z", re.S)
    views = [m.groups() for m in (view.search(c) for c in chunks) if m]
    return rows, views


def unquote_mboxrd(body):
    return re.sub(r"^>(>*From )", r"\1", body, flags=re.M)


def header_text(value):
    return str(email.header.make_header(email.header.decode_header(value)))


def sender_of(message):
    name, address = email.utils.parseaddr(message["From"])
    return name or address


def body_of(message):
    return message.get_payload(decode=True).decode("utf-8")


def expected_body(body):
    return body if body.endswith("\n") else body + "\n"


def compare(kind, messages, rows, views, unquote):
    check(len(messages) == len(views) == len(rows), f"{kind}: {len(messages)} messages, "
          f"{len(views)} views, {len(rows)} listing rows")
    for n, (message, row, (sender, subject, date, body)) in enumerate(zip(messages, rows, views)):
        where = f"{kind} message {n + 1}"
        check(row.startswith(f"{message['X-ZJ-Id']:<8}{sender:<22}{subject:<20}{date}"),
              f"{where}: the listing row {row!r} is not of this message")
        check(sender_of(message) == sender, f"{where}: sender {message['From']!r} != {sender!r}")
        check(header_text(message["Subject"]) == subject,
              f"{where}: subject {header_text(message['Subject'])!r} != {subject!r}")
        check(header_text(message["X-ZJ-Date"]) == date, f"{where}: stored date")
        stamp = email.utils.parsedate_to_datetime(message["Date"])
        check(stamp.strftime("%a %b %d %H:%M:%S %Y")[:22] == date,
              f"{where}: Date {message['Date']!r} does not say {date!r}")
        got = body_of(message)
        check((unquote_mboxrd(got) if unquote else got) == expected_body(body),
              f"{where}: body {got!r} != {body!r}")
        check(message.get_content_charset() == "utf-8", f"{where}: charset")


ADDRESS = re.compile(r"^[^@\s]+@[^@\s]+$")


def check_addresses(kind, messages):
    """Every From and To is one address a reader parses, with its domain."""
    for n, message in enumerate(messages):
        for field in ("From", "To"):
            name, address = email.utils.parseaddr(message[field])
            check(ADDRESS.match(address) is not None,
                  f"{kind} message {n + 1}: {field} {message[field]!r} is no address")


def check_file_dates(maildir):
    """Each message file was last changed at its message's date, which readers take for when
    the mail came."""
    for key in maildir.keys():
        message = maildir[key]
        date = email.utils.parsedate_to_datetime(message["Date"]).timestamp()
        stamp = os.stat(os.path.join(maildir._path, maildir._lookup(key))).st_mtime
        check(stamp == date and message.get_date() == date,
              f"Maildir {key}: the file's time {stamp} is not its Date {message['Date']!r}")


def appended(result):
    """The (added, skipped) an --append says it did."""
    found = re.search(rb": (\d+) messages added, (\d+) already there skipped\n\Z", result.stderr)
    check(result.returncode == 0 and found is not None, f"--append: {result}")
    return (int(found.group(1)), int(found.group(2))) if found else None


def mailx_headers(box):
    """(sender, subject) of every line of bsd-mailx's header list, in a wide terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 300, 0, 0))
        os.execvp("bsd-mailx", ["bsd-mailx", "-N", "-f", box])
    os.write(fd, b"from *\nx\n")
    out = b""
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
    os.waitpid(pid, 0)
    line = re.compile(r"^(?:& )?[ >][ NUOR]\s+(\d+) (\S+)\s+\w{3} \w{3} [ \d]\d \d\d:\d\d\s+"
                      r"\d+/\d+\s+(.*)$")
    found = [line.match(l) for l in out.decode("utf-8", "replace").replace("\r", "").splitlines()]
    return [(m.group(2), m.group(3)) for m in found if m]


def main():
    folder = tempfile.mkdtemp(prefix="zjmail-export-")
    keys = b"k" + registration(b"Ann", b"ann@x.org") + registration(b"Bob", b"bob@x.org")
    keys += b"1\nann@x.org\npw\r"
    for subject, body in SENT:
        keys += send(b"bob@x.org", subject, body)
    keys += b"5\n3\n"
    headless(folder, keys)
    rows, views = program_view(folder)
    check(len(views) == 1 + len(SENT), f"the program showed {len(views)} messages")

    exported = run(folder, ["export", "--password-stdin", "bob@x.org", "box"], b"pw\n")
    check(exported.returncode == 0 and exported.stderr == b"", f"export: {exported}")
    compare("mbox", list(mailbox.mbox(os.path.join(folder, "box"))), rows, views, True)
    check_addresses("mbox", list(mailbox.mbox(os.path.join(folder, "box"))))
    welcome = mailbox.mbox(os.path.join(folder, "box"))[0]
    check(email.utils.parseaddr(welcome["From"]) == ("Administrator", "admin@localhost"),
          f"the welcome message is from {welcome['From']!r}")

    run(folder, ["export", "--password-stdin", "--format=maildir", "bob@x.org", "md"], b"pw\n")
    maildir = mailbox.Maildir(os.path.join(folder, "md"), create=False)
    compare("Maildir", [maildir[k] for k in sorted(maildir.keys())], rows, views, False)
    check_addresses("Maildir", [maildir[k] for k in sorted(maildir.keys())])
    check_file_dates(maildir)

    # bsd-mailx: the same messages, senders (the address part) and subjects, in order.
    listed = mailx_headers(os.path.join(folder, "box"))
    want = [("admin@localhost" if s == "Administrator" else s, subject)
            for s, subject, _, _ in views]
    check([(s, header_text(subject)) for s, subject in listed] == want,
          f"bsd-mailx lists {listed}, the program {want}")

    # The sent copies carry the Message-IDs of the inbox copies.
    run(folder, ["export", "--password-stdin", "--sent", "ANN@X.ORG", "sent"], b"pw\n")
    sent_ids = [m["Message-ID"] for m in mailbox.mbox(os.path.join(folder, "sent"))]
    inbox_ids = [m["Message-ID"] for m in mailbox.mbox(os.path.join(folder, "box"))]
    check(len(sent_ids) == len(SENT) and sent_ids == inbox_ids[1:],
          f"sent Message-IDs {sent_ids} against the inbox's {inbox_ids}")
    check(len(set(inbox_ids)) == len(inbox_ids), "Message-IDs repeat")

    # An existing OUT is refused, and stays as it was; --append adds to it.
    before = open(os.path.join(folder, "box"), "rb").read()
    again = run(folder, ["export", "--password-stdin", "bob@x.org", "box"], b"pw\n")
    check(again.returncode == 2 and open(os.path.join(folder, "box"), "rb").read() == before,
          "an existing OUT was not refused")
    # --append adds only what OUT lacks: a repeated export adds nothing, a new message alone.
    append = ["export", "--password-stdin", "--append", "bob@x.org"]
    check(appended(run(folder, append + ["box"], b"pw\n")) == (0, len(views)), "--append again")
    check(open(os.path.join(folder, "box"), "rb").read() == before, "--append again changed box")
    check(appended(run(folder, append + ["--format=maildir", "md"], b"pw\n")) == (0, len(views)),
          "--append again to the Maildir")
    headless(folder, b"k1\nann@x.org\npw\r" + send(b"bob@x.org", b"Later", b"new") + b"5\n3\n")
    check(appended(run(folder, append + ["box"], b"pw\n")) == (1, len(views)), "--append new mail")
    check(appended(run(folder, append + ["--format=maildir", "md"], b"pw\n")) == (1, len(views)),
          "--append new mail to the Maildir")
    for kind, messages in (("mbox", list(mailbox.mbox(os.path.join(folder, "box")))),
                           ("Maildir", list(mailbox.Maildir(os.path.join(folder, "md"),
                                                            create=False)))):
        ids = [m["Message-ID"] for m in messages]
        check(len(ids) == len(views) + 1 and len(set(ids)) == len(ids),
              f"{kind} after --append: {len(ids)} messages, {len(set(ids))} of them different")

    # A wrong password exports nothing: status 2, one line on standard error, no OUT.
    for args in (["bob@x.org", "wrong"], ["admin", "wrong"], ["nobody@x.org", "nobody"]):
        refused = run(folder, ["export", "--password-stdin", args[0], "out"], b"pw\n" if
                      args[0] == "nobody@x.org" else b"bad\n")
        check(refused.returncode == 2 and refused.stderr.count(b"\n") == 1 and
              refused.stdout == b"" and not os.path.exists(os.path.join(folder, "out")),
              f"a wrong password for {args[0]}: {refused}")
    to_stdout = run(folder, ["export", "--password-stdin", "bob@x.org"], b"nope\n")
    check(to_stdout.returncode == 2 and to_stdout.stdout == b"", "wrong password to stdout")

    subprocess.run(["rm", "-rf", folder])
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
