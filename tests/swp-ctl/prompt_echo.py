#!/usr/bin/env python3
"""A secret prompt that is interrupted gives the terminal its echo back.

swp-ctl runs on a pseudo-terminal of its own, as on a user's terminal; each
row ends it at its password prompt and then reads the terminal's settings.
Run inside the namespace bench (swp-ctl opens the engine's sockets):
    bash tests/netns/bench.sh run python3 THIS SWP-CTL
"""
import fcntl
import os
import resource
import select
import signal
import subprocess
import sys
import termios
import time

SKIP = 77

# name, how the prompt is ended
ROWS = [
    ("Ctrl+C", lambda master, child: os.write(master, b"\x03")),
    ("Ctrl+\\", lambda master, child: os.write(master, b"\x1c")),
    ("SIGTERM", lambda master, child: child.send_signal(signal.SIGTERM)),
    ("hang-up", lambda master, child: child.send_signal(signal.SIGHUP)),
]
EXPECTED_SIGNAL = {"Ctrl+C": signal.SIGINT, "Ctrl+\\": signal.SIGQUIT, "SIGTERM": signal.SIGTERM,
                   "hang-up": signal.SIGHUP}


def echo_on(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


def read_until(master, text, deadline_s=120):
    # A wait for the prompt, not a measurement: generous for a loaded machine.
    seen = b""
    end = time.monotonic() + deadline_s
    while text not in seen:
        left = end - time.monotonic()
        if left <= 0:
            return seen
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            try:
                chunk = os.read(master, 1024)
            except OSError:
                return seen
            if not chunk:
                return seen
            seen += chunk
    return seen


def run_row(ctl, name, end_prompt):
    master, slave = os.openpty()
    env = {k: v for k, v in os.environ.items() if k not in ("SWP_PASSWORD", "SWP_KEY")}

    def own_terminal():
        os.setsid()
        # As on a user's terminal: a test runner may have started us with
        # these ignored, which a child would inherit.
        for sig in (signal.SIGINT, signal.SIGQUIT):
            signal.signal(sig, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a quit dumps no core
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen([ctl, "show", "02:50:43:00:01:01", "--timeout", "100"], stdin=slave, stdout=slave,
                             stderr=slave, env=env, preexec_fn=own_terminal, close_fds=True)
    try:
        seen = read_until(master, b"Password: ")
        if b"Password: " not in seen:
            return "%s: no password prompt; saw %r" % (name, seen)
        # The prompt is up once echo is off; swp-ctl turns it off after the
        # label is written.
        end = time.monotonic() + 60
        while echo_on(slave) and time.monotonic() < end:
            time.sleep(0.05)
        if echo_on(slave):
            return "%s: the prompt left echo on" % name
        end_prompt(master, child)
        try:
            status = child.wait(timeout=120)
        except subprocess.TimeoutExpired:
            return "%s: swp-ctl did not end" % name
        if status != -EXPECTED_SIGNAL[name]:
            return "%s: swp-ctl ended with %d, not by the signal" % (name, status)
        if not echo_on(slave):
            return "%s: the terminal's echo stayed off" % name
        return None
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        os.close(master)
        os.close(slave)


def main():
    if len(sys.argv) != 2:
        print("usage: prompt_echo.py SWP-CTL", file=sys.stderr)
        return 2
    unavailable = os.environ.get("SWP_BENCH_UNAVAILABLE", "")
    if unavailable:
        if os.environ.get("CI") == "true":
            print("prompt_echo: CI must run it on the bench: " + unavailable, file=sys.stderr)
            return 1
        print("prompt_echo: skipped: " + unavailable)
        return SKIP
    failures = [f for f in (run_row(sys.argv[1], name, how) for name, how in ROWS) if f]
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    print("prompt_echo: %d of %d rows passed" % (len(ROWS) - len(failures), len(ROWS)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
