#!/usr/bin/env python3
"""terminal_session.py - runs the assembler on a pseudo-terminal and plays a session.

    python3 terminal_session.py BINARY SCENARIO REPORT TRANSCRIPT

BINARY runs in the current directory with a fresh pseudo-terminal as its
standard input, output and error (and controlling terminal). SCENARIO holds
one step per line; TEXT may hold the escapes \\r, \\n, \\b, \\xHH and \\\\:

    wait TEXT      wait until the program's output holds TEXT
    type TEXT      type TEXT on the keyboard
    settings NAME  note the terminal's line settings as NAME
    pause          type Control-S while the listing runs and see it held
    end            wait until the program ends

Every wait is bounded; after the last step, or after a step that fails, the
program gets a few seconds more and is then killed. REPORT receives one line
per finding; TRANSCRIPT everything the program wrote, byte for byte.
Standard library only.
"""

import fcntl
import os
import select
import signal
import sys
import termios
import time

STEP_SECONDS = 20.0    # the longest any one step may wait
GRACE_SECONDS = 10.0   # the longest the program may take to end after the steps
RUN_SECONDS = 60.0     # the longest the program may run at all
QUIET_SECONDS = 1.0    # no output for this long: the listing is held
HOLD_SECONDS = 1.0     # then watched for this long more, without a key
LOST_KEY_BYTES = 160 * 1024  # more output than a terminal holds: the key went unseen
PAUSE_TRIES = 4
CONTROL_S = b"\x13"
RESUME_KEY = b"x"
SUMMARY = b"END OF ASSEMBLY"


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


class Session:
    def __init__(self, binary):
        self.master, self.slave = os.openpty()
        self.settings_before = termios.tcgetattr(self.slave)
        self.output = bytearray()
        self.status = None
        self.started = time.monotonic()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.execv(binary, [binary])
            finally:
                os._exit(127)

    def alive(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
        return self.status is None

    def read_some(self, seconds):
        """Takes what the program wrote within `seconds`; True if anything came."""
        ready, _, _ = select.select([self.master], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        self.output += data
        return bool(data)

    def drain(self):
        while self.read_some(0.05):
            pass

    def type(self, data):
        os.write(self.master, data)

    def out_of_time(self, deadline):
        now = time.monotonic()
        return now > deadline or now - self.started > RUN_SECONDS

    def wait_for(self, text):
        deadline = time.monotonic() + STEP_SECONDS
        while text not in self.output:
            if not self.alive():
                self.drain()
                return text in self.output
            if self.out_of_time(deadline):
                return False
            self.read_some(0.05)
        return True

    def wait_for_quiet(self, since):
        """After a key at output length `since`: 'quiet', 'flowing' (the key
        went unseen), 'finished', 'ended' or 'timeout'."""
        deadline = time.monotonic() + STEP_SECONDS
        last_output = time.monotonic()
        while True:
            if SUMMARY in self.output[since:]:
                return "finished"
            if len(self.output) - since > LOST_KEY_BYTES:
                return "flowing"
            if not self.alive():
                self.drain()
                return "finished" if SUMMARY in self.output[since:] else "ended"
            if self.out_of_time(deadline):
                return "timeout"
            if self.read_some(0.05):
                last_output = time.monotonic()
            elif time.monotonic() - last_output >= QUIET_SECONDS:
                return "quiet"

    def pause(self, report):
        for attempt in range(1, PAUSE_TRIES + 1):
            since = len(self.output)
            self.type(CONTROL_S)
            outcome = self.wait_for_quiet(since)
            if outcome == "flowing":
                continue
            if outcome != "quiet":
                report.append("pause %s after %d tries" % (outcome, attempt))
                return False
            held = len(self.output)
            hold_end = time.monotonic() + HOLD_SECONDS
            while time.monotonic() < hold_end:
                self.read_some(0.05)
            grown = len(self.output) - held
            summary = "shown" if SUMMARY in self.output else "not shown"
            running = "running" if self.alive() else "ended"
            report.append("pause tries %d" % attempt)
            report.append("pause held: grew %d, summary %s, program %s" % (grown, summary, running))
            self.type(RESUME_KEY)
            return True
        report.append("pause flowing after %d tries" % PAUSE_TRIES)
        return False

    def wait_for_end(self, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        while self.alive():
            if self.out_of_time(deadline):
                return False
            self.read_some(0.05)
        self.drain()
        return True

    def finish(self, report):
        """Ends the program if it still runs and reports how it ended."""
        if not self.wait_for_end(GRACE_SECONDS):
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.drain()
            report.append("killed")
            return
        if os.WIFEXITED(self.status):
            report.append("exit %d" % os.WEXITSTATUS(self.status))
        else:
            report.append("signal %d" % os.WTERMSIG(self.status))
        after = termios.tcgetattr(self.slave)
        if after == self.settings_before:
            report.append("terminal restored")
        else:
            report.append("terminal changed from %r to %r" % (self.settings_before, after))


def describe_settings(name, settings):
    iflag, _, _, lflag = settings[:4]
    flags = [("echo", lflag, termios.ECHO), ("icanon", lflag, termios.ICANON),
             ("isig", lflag, termios.ISIG), ("iexten", lflag, termios.IEXTEN),
             ("ixon", iflag, termios.IXON), ("icrnl", iflag, termios.ICRNL)]
    return "settings %s " % name + " ".join("%s=%d" % (flag, 1 if bits & bit else 0) for flag, bits, bit in flags)


def play(session, steps, report):
    for number, (verb, argument) in enumerate(steps, 1):
        if verb == "wait":
            ok = session.wait_for(unescape(argument))
        elif verb == "type":
            session.type(unescape(argument))
            ok = True
        elif verb == "settings":
            report.append(describe_settings(argument, termios.tcgetattr(session.slave)))
            ok = True
        elif verb == "pause":
            ok = session.pause(report)
        elif verb == "end":
            ok = session.wait_for_end()
        else:
            report.append("bad step %d: %s" % (number, verb))
            return
        if not ok:
            report.append("step %d failed: %s %s" % (number, verb, argument))
            return
    report.append("all steps done")


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: terminal_session.py BINARY SCENARIO REPORT TRANSCRIPT")
    binary, scenario, report_path, transcript_path = sys.argv[1:]
    steps = []
    with open(scenario, encoding="latin-1") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line:
                verb, _, argument = line.partition(" ")
                steps.append((verb, argument))
    report = []
    session = Session(binary)
    try:
        play(session, steps, report)
    finally:
        session.finish(report)
        with open(transcript_path, "wb") as transcript:
            transcript.write(session.output)
        with open(report_path, "w", encoding="latin-1") as out:
            out.write("\n".join(report) + "\n")


if __name__ == "__main__":
    main()
