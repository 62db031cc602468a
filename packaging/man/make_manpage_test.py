#!/usr/bin/env python3
"""Checks the help texts and the man page made from them.

    make_manpage_test.py --cli PROGRAM --script make_manpage.py

Every option of every command that takes a value says its default in its
help (outputs, which are written only when named, and required options
aside), and the help closes with its examples and exit statuses. The page
has its sections (EXIT STATUS, ENVIRONMENT, EXAMPLES, SEE ALSO among them)
and renders without warnings; made by a user whose stored settings differ
from the first-run defaults, it is the same page byte for byte.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

COMMANDS = ["measure", "options", "float", "hydrostatics", "stability"]
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT",
            "FILES", "EXAMPLES", "SEE ALSO"]
# An option line of a help text: the names, then the type name of its value
# when it takes one.
OPTION = re.compile(r"^\s+((?:-\w,)?--[\w-]+|FILE)(?: (\S+))?(?: (REQUIRED))?")


def help_text(cli, command, config):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "HOME": config, "XDG_CONFIG_HOME": config, "LC_ALL": "C"}
    argv = [cli] + ([command] if command else []) + ["--help"]
    return subprocess.run(argv, capture_output=True, text=True, check=True,
                          env=env).stdout


def check_help(cli, config, failures):
    checked = 0
    for command in [None] + COMMANDS:
        text = help_text(cli, command, config)
        name = "tarvenholm %s--help" % (command + " " if command else "")
        for heading in ("Examples:", "Exit status:"):
            if "\n" + heading + "\n" not in text:
                failures.append("%s has no %r section" % (name, heading))
        lines = text.splitlines()
        for i, line in enumerate(lines):
            match = OPTION.match(line)
            if not match or not match.group(2) or match.group(3):
                continue
            if match.group(2).startswith("OUT."):
                continue
            # The description may sit on the next line, after a long term.
            described = line + (lines[i + 1] if i + 1 < len(lines) else "")
            checked += 1
            if "default" not in described:
                failures.append("%s: %s says no default" %
                                (name, match.group(1)))
    if checked < 20:
        failures.append("only %d options with values were found" % checked)


def make_page(script, cli, folder, env_config):
    """The page made by a user whose settings folder is `env_config`."""
    page = os.path.join(folder, "tarvenholm.1")
    env = dict(os.environ, XDG_CONFIG_HOME=env_config, HOME=env_config)
    subprocess.run([sys.executable, script, cli, "9.9.9", page], check=True,
                   env=env)
    with open(page) as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--script", required=True)
    args = parser.parse_args()
    failures = []

    with tempfile.TemporaryDirectory() as scratch:
        plain = os.path.join(scratch, "plain")
        changed = os.path.join(scratch, "changed")
        os.makedirs(os.path.join(changed, "Quorvel"))
        with open(os.path.join(changed, "Quorvel", "settings.ini"), "w") as f:
            f.write("[Startup]\nLightweight=1\nSuppressed=1\nCoordSys=1\n"
                    "Units=0\nDecimals=6\n")
        os.makedirs(plain)
        check_help(args.cli, plain, failures)

        page = make_page(args.script, args.cli, plain, plain)
        if page != make_page(args.script, args.cli, changed, changed):
            failures.append("the page differs with the builder's settings")
        headings = re.findall(r'^\.SH "?([^"\n]+)"?$', page, re.MULTILINE)
        for section in SECTIONS:
            if section not in headings:
                failures.append("the page has no section " + section)
        if "XDG_CONFIG_HOME" not in page.split(".SH ENVIRONMENT")[-1]:
            failures.append("ENVIRONMENT does not name XDG_CONFIG_HOME")
        for status in ("0", "1", "2"):
            if "\\fB%s\\fR" % status not in page.split('.SH "EXIT STATUS"')[-1]:
                failures.append("EXIT STATUS does not give " + status)
        # Each example once, in EXAMPLES; none left in the command sections.
        if page.count("tarvenholm measure boat.json\\fR") != 1:
            failures.append("an example is not in EXAMPLES exactly once")
        rendered = subprocess.run(
            ["groff", "-man", "-Tutf8", "-ww", "-z",
             os.path.join(plain, "tarvenholm.1")],
            capture_output=True, text=True)
        if rendered.returncode != 0 or rendered.stderr:
            failures.append("groff warns: " + rendered.stderr.strip())

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
