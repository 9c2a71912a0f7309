#!/usr/bin/env python3
"""The far end of a COM port under Wine: a pseudo-terminal that Wine's dosdevices link COMn
names, which records what the Windows program sends on it.

    com_line_listener.py LINK OUT SECONDS

Makes a pseudo-terminal, points LINK (for example $WINEPREFIX/dosdevices/com5) at it, prints
"ready" and then waits up to SECONDS for a whole 23-byte frame ("h:" ... "E."). Writes what it
received to OUT and the line format the program set (rate, data bits, parity, stop bits) to
OUT.line; exits 0 when a frame came, 1 when none did. Wine delivers nothing that is sent the
other way, so nothing is answered."""
import fcntl
import os
import pty
import select
import sys
import termios
import time
import tty

link, out, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
# The pseudo-terminal is this process's controlling terminal, in a session of its own: else the
# wineserver, a session leader without one, would take it as its own when it opens the port,
# and get the hangup when this end closes.
try:
    os.setsid()
    own_session = True
except OSError:  # a process group's leader (started with job control) cannot
    own_session = False
master, slave = pty.openpty()
if own_session:
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
tty.setraw(master)
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(slave), link)
print("ready", flush=True)

RATES = {getattr(termios, name): int(name[1:]) for name in dir(termios) if name[0] == "B" and name[1:].isdigit()}
received = b""
deadline = time.monotonic() + seconds
frame = None
while time.monotonic() < deadline and frame is None:
    ready, _, _ = select.select([master], [], [], 0.2)
    if ready:
        try:
            received += os.read(master, 4096)
        except OSError:
            break
        start = received.find(b"h:")
        if start >= 0 and len(received) >= start + 23 and received[start + 21:start + 23] == b"E.":
            frame = received[start:start + 23]
attributes = termios.tcgetattr(slave)
cflag, speed = attributes[2], attributes[5]
bits = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
parity = "none" if not cflag & termios.PARENB else ("odd" if cflag & termios.PARODD else "even")
stop = 2 if cflag & termios.CSTOPB else 1
with open(out, "wb") as f:
    f.write(received)
with open(out + ".line", "w") as f:
    f.write(f"{RATES.get(speed, speed)} {bits} {parity} {stop}\n")
os.remove(link)
sys.exit(0 if frame else 1)
