#!/usr/bin/env python3
"""Runs the README's tour of the examples: every `$ tarvenholm ...` line of
the block between the examples-tour markers, in the examples folder. Each
line the block shows under a command must be a line the command prints, in
the same order; every float must come out upright (no heel) with a positive
GM. With --write the shown lines are taken again from the program's output
(each line by what it names, left of " = ") and the README rewritten.

  check-readme-tour.py --cli TARVENHOLM --examples DIR README.md [--write]
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile

BEGIN = "<!-- examples-tour:begin -->"
END = "<!-- examples-tour:end -->"


def run(program, args, folder, env):
    return subprocess.run([program] + args, capture_output=True, text=True, cwd=folder, env=env)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--write", action="store_true")
    parser.add_argument("readme")
    args = parser.parse_args()
    args.cli = os.path.abspath(args.cli)
    with open(args.readme, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        sys.exit("no tour between the examples-tour markers in " + args.readme)
    head, rest = text.split(BEGIN, 1)
    block, tail = rest.split(END, 1)
    lines = block.split("\n")

    failures = []
    out_lines = []
    scratch = tempfile.mkdtemp(prefix="tarvenholm-tour-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(scratch, "config"), HOME=scratch,
               LC_ALL="C")
    printed = None
    command = None
    for line in lines:
        if line.startswith("$ tarvenholm "):
            command = shlex.split(line[2:])[1:]
            result = run(args.cli, command, args.examples, env)
            if result.returncode != 0:
                failures.append("%s: exit %d: %s" % (line, result.returncode, result.stderr.strip()))
            printed = result.stdout.splitlines()
            position = 0
            if command[0] == "float":
                figures = run(args.cli, command + ["--format", "json", "--quiet"], args.examples,
                              env)
                if figures.returncode == 0:
                    doc = json.loads(figures.stdout)
                    if abs(doc["heel_deg"]) > 1e-9:
                        failures.append("%s: heels %g degrees" % (line, doc["heel_deg"]))
                    if not (doc["gm_transverse_m"] or 0) > 0:
                        failures.append("%s: GM transverse is not positive" % line)
            out_lines.append(line)
            continue
        if printed is None or line.startswith("```") or not line.strip() or line == "...":
            out_lines.append(line)
            continue
        if args.write and " = " in line:
            name = line.split(" = ")[0] + " = "
            match = [p for p in printed if p.startswith(name)]
            if match:
                line = match[0]
        try:
            position = printed.index(line, position) + 1
        except ValueError:
            failures.append("$ tarvenholm %s does not print %r (in that order)"
                            % (" ".join(command), line))
        out_lines.append(line)

    if args.write:
        with open(args.readme, "w", encoding="utf-8") as f:
            f.write(head + BEGIN + "\n".join(out_lines) + END + tail)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
