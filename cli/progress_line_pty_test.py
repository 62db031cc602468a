#!/usr/bin/env python3
"""Runs a long solve with standard error on a pseudo-terminal 60 columns wide.

    progress_line_pty_test.py --cli PROGRAM

A JSON assembly placing one ball mesh 1,000 times is heeled through the
default range on one processor, which takes seconds, from a folder whose
path alone is longer than the terminal is wide. The progress line must name
the solving, shorten the path in the middle, never reach the last column
(where a terminal wraps and each update would smear onto a new line), and be
erased before the output; standard output, a pipe, holds the JSON alone.
"""

import argparse
import fcntl
import json
import math
import os
import pty
import re
import struct
import subprocess
import sys
import tempfile
import termios

COLUMNS = 60


def ball_stl(rings):
    """An ASCII STL of a UV sphere of radius 0.5 wound outward."""
    segments = 2 * rings

    def point(i, j):
        theta = math.pi * i / rings
        phi = 2 * math.pi * j / segments
        return (0.5 * math.sin(theta) * math.cos(phi),
                0.5 * math.sin(theta) * math.sin(phi), 0.5 * math.cos(theta))

    lines = ["solid ball"]
    for i in range(rings):
        for j in range(segments):
            a, b, c, d = (point(i, j), point(i + 1, j), point(i + 1, j + 1),
                          point(i, j + 1))
            faces = ([(a, b, d)] if i > 0 else []) + (
                [(b, c, d)] if i < rings - 1 else [])
            for face in faces:
                lines.append(" facet normal 0 0 0\n  outer loop")
                lines += ["   vertex %.9f %.9f %.9f" % v for v in face]
                lines.append("  endloop\n endfacet")
    lines.append("endsolid ball")
    return "\n".join(lines) + "\n"


def write_assembly(folder, count):
    with open(os.path.join(folder, "ball.stl"), "w") as f:
        f.write(ball_stl(40))
    components = [{
        "name": "Ball-%d" % (k + 1),
        "transform": [1, 0, 0, 0, 1, 0, 0, 0, 1, (k % 40) * 1.1,
                      (k // 40) * 1.1, 0, 1],
        "body": {"mesh": "ball.stl"}} for k in range(count)]
    path = os.path.join(folder, "balls.json")
    with open(path, "w") as f:
        json.dump({"title": "Balls", "density": 300,
                   "root": {"name": "Balls", "components": components}}, f)
    return path


def run_on_terminal(argv):
    """Runs `argv` with standard error on a pseudo-terminal COLUMNS wide and
    standard output on a pipe; returns (status, stdout, what the terminal
    received)."""
    primary, secondary = pty.openpty()
    fcntl.ioctl(secondary, termios.TIOCSWINSZ,
                struct.pack("HHHH", 24, COLUMNS, 0, 0))
    env = dict(os.environ)
    env.pop("COLUMNS", None)

    def one_processor():
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})

    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=secondary,
                               env=env, preexec_fn=one_processor)
    os.close(secondary)
    terminal = b""
    while True:
        try:
            data = os.read(primary, 65536)
        except OSError:  # the program has gone and closed its side
            break
        if not data:
            break
        terminal += data
    stdout = process.stdout.read()
    status = process.wait()
    os.close(primary)
    return status, stdout, terminal


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()
    failures = []

    with tempfile.TemporaryDirectory() as scratch:
        folder = os.path.join(scratch, "a-folder-with-a-long-name",
                              "another-level-below-it", "and-one-more")
        os.makedirs(folder)
        path = write_assembly(folder, 1000)
        assert len(path) > COLUMNS
        status, stdout, terminal = run_on_terminal(
            [args.cli, "stability", path, "--format", "json"])

    if status != 0:
        failures.append("exit status %d: %r" % (status, terminal[-300:]))
    text = terminal.decode("utf-8")
    # What each rewrite of the line draws: the text between carriage
    # returns, blanks (the erasing) left out.
    drawn = [piece for piece in text.split("\r") if piece.strip()]
    if not drawn:
        failures.append("no progress line was drawn")
    for line in drawn:
        if "\n" in line:
            failures.append("the line ran onto another: %r" % line)
        if len(line) > COLUMNS - 1:
            failures.append("%d characters in %d columns: %r" %
                            (len(line), COLUMNS, line))
        if not re.fullmatch(r"tarvenholm: (reading|solving) /.*\.\.\..*"
                            r"/balls\.json: (\d+%|\d+ pass(es)?)", line):
            failures.append("not a shortened progress line: %r" % line)
    if not any(line.startswith("tarvenholm: solving ") for line in drawn):
        failures.append("the solving was not shown")
    if not text.endswith("\r"):
        failures.append("the line was not erased at the end: %r" % text[-80:])
    try:
        json.loads(stdout)
    except ValueError as error:
        failures.append("standard output is not the JSON alone: %s" % error)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
