#!/usr/bin/env python3
"""Writes the man page tarvenholm(1) from the program's own help texts.

    make_manpage.py PROGRAM VERSION OUTPUT

Runs `PROGRAM --help` and `PROGRAM COMMAND --help` for every command the
first lists, and turns each into roff: "Name:" headings become subsections,
"  term   text" lines become tagged paragraphs, everything else is text. The
help's "Examples:" and "Exit status:" sections become the page's EXAMPLES
and EXIT STATUS, once, from the program's own help.

The program runs with an empty settings folder (XDG_CONFIG_HOME, HOME) and
the C locale, so that nothing of the machine that builds the page can reach
it.
"""

import os
import re
import subprocess
import sys
import tempfile

ENTRY = re.compile(r"^(\s+)(\S.*?)(?:\s{2,}(\S.*))?$")
HEADING = re.compile(r"^(\w[\w ]*):\s*$")


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def help_text(argv):
    with tempfile.TemporaryDirectory() as empty:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": empty,
               "XDG_CONFIG_HOME": empty, "LC_ALL": "C"}
        run = subprocess.run(argv + ["--help"], capture_output=True, text=True,
                             check=True, env=env)
    return run.stdout


# The help's sections that become sections of the page of their own.
OWN_SECTIONS = ("Examples", "Exit status")


def take_sections(text):
    """The help text without its OWN_SECTIONS, and the lines of each, by
    name. A section runs from its heading to the next empty line."""
    kept, sections, inside = [], {}, None
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading and heading.group(1) in OWN_SECTIONS:
            inside = heading.group(1)
            sections[inside] = []
        elif inside and line.strip():
            sections[inside].append(line)
        else:
            inside = None
            kept.append(line)
    return "\n".join(kept) + "\n", sections


def examples_roff(lines):
    """Each example's description as a paragraph, its command line below it
    as the reader would type it."""
    out = []
    for line in lines:
        indent = len(line) - len(line.lstrip())
        if indent <= 2:
            out += [".PP", roff(line.strip())]
        else:
            out += [".RS", ".nf", "\\fB" + roff(line.strip()) + "\\fR", ".fi", ".RE"]
    return out


def exit_status_roff(lines):
    out = []
    for line in lines:
        status, _, meaning = line.strip().partition(" ")
        out += [".TP", "\\fB" + roff(status) + "\\fR", roff(meaning.strip())]
    return out


def commands_of(text):
    """The command names listed under a "Subcommands:" or "Commands:" heading."""
    names, inside = [], False
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            inside = heading.group(1).lower() in ("subcommands", "commands")
            continue
        entry = ENTRY.match(line)
        if inside and entry and not entry.group(2).startswith("-"):
            names.append(entry.group(2).split()[0])
        elif inside and not line.strip():
            inside = False
    return names


def description_column(lines):
    """Where the descriptions of an option table start: the most common
    column of a text that follows a term after two or more spaces."""
    columns = {}
    for line in lines:
        entry = ENTRY.match(line)
        if entry and entry.group(3):
            column = line.index(entry.group(3), len(entry.group(1)) + len(entry.group(2)))
            columns[column] = columns.get(column, 0) + 1
    return max(columns, key=columns.get) if columns else None


def convert(text, heading_macro):
    """The roff body of one help text, and its usage lines."""
    lines = text.rstrip("\n").splitlines()
    column = description_column(lines)
    out, usage = [], []
    for line in lines:
        indent = len(line) - len(line.lstrip())
        heading = HEADING.match(line)
        if line.startswith("Usage:"):
            usage.append(line[len("Usage:"):].strip())
            out += [".PP", "\\fBUsage:\\fR " + roff(usage[-1])]
        elif heading:
            out += [heading_macro + " " + roff(heading.group(1))]
        elif not line.strip():
            continue
        elif indent == 0:
            out += [".PP", roff(line.strip())]
        elif column is not None and indent >= column:
            # The description of the term above, on lines of its own.
            out += [roff(line.strip())]
        else:
            # A term, with its description from the table's column on.
            if column is not None and len(line) > column and line[column - 1] == " ":
                term, description = line[:column].strip(), line[column:].strip()
            else:
                term, description = line.strip(), ""
            out += [".TP", "\\fB" + roff(term) + "\\fR"]
            if description:
                out.append(roff(description))
    return out, usage


def main():
    program, version, output = sys.argv[1:4]
    main_help, sections = take_sections(help_text([program]))
    missing = [name for name in OWN_SECTIONS if name not in sections]
    if missing:
        sys.exit("make_manpage.py: the help has no section " + ", ".join(missing))
    body, usage = convert(main_help, ".SS")
    lines = [
        '.TH TARVENHOLM 1 "" "tarvenholm %s" "User Commands"' % version,
        ".SH NAME",
        "tarvenholm \\- mass properties with centre of volume of CAD assemblies",
        ".SH SYNOPSIS",
    ]
    commands = commands_of(main_help)
    synopses = []
    command_helps = {command: take_sections(help_text([program, command]))[0]
                     for command in commands}
    for command in commands:
        _, sub_usage = convert(command_helps[command], ".SS")
        synopses += sub_usage
    for synopsis in (synopses or usage or ["tarvenholm [OPTIONS]"]):
        lines += [".PP", "\\fB" + roff(synopsis) + "\\fR"]
    lines += [".SH DESCRIPTION"] + body
    for command in commands:
        sub_body, _ = convert(command_helps[command], ".SS")
        lines += [".SH \"COMMAND " + roff(command.upper()) + "\""] + sub_body
    lines += [".SH \"EXIT STATUS\""] + exit_status_roff(sections["Exit status"])
    lines += [
        ".SH ENVIRONMENT",
        ".TP",
        "\\fBXDG_CONFIG_HOME\\fR",
        "The folder of the stored defaults, \\fI$HOME/.config\\fR when it is unset or "
        "empty: \\fBtarvenholm\\fR reads \\fIQuorvel/settings.ini\\fR there.",
        ".TP",
        "\\fBCOLUMNS\\fR",
        "The width of the terminal for the progress line, when the terminal does not say.",
        ".TP",
        "\\fBLC_ALL\\fR, \\fBLC_NUMERIC\\fR",
        "The decimal symbol of the text report; JSON, CSV and SVG always use a point.",
        ".SH FILES",
        ".TP",
        "\\fI/usr/share/doc/tarvenholm/examples\\fR",
        "Example assembly files.",
        ".TP",
        "\\fI/usr/share/tarvenholm/assembly.schema.json\\fR",
        "The JSON Schema of assembly files, for editors that check and complete JSON.",
        ".TP",
        "\\fI/usr/share/tarvenholm/COMMAND.schema.json\\fR",
        "The JSON Schemas of what \\fBmeasure\\fR, \\fBfloat\\fR, \\fBhydrostatics\\fR and "
        "\\fBstability\\fR print with \\fB\\-\\-format json\\fR; each document's "
        "\\fIformat_version\\fR says which form of it a script reads.",
        ".TP",
        "\\fI${XDG_CONFIG_HOME:\\-$HOME/.config}/Quorvel/settings.ini\\fR",
        "The stored defaults that \\fBtarvenholm options\\fR shows and changes.",
        ".TP",
        "\\fI${XDG_CONFIG_HOME:\\-$HOME/.config}/Quorvel/settings.ini.lock\\fR",
        "Locked by \\fBtarvenholm options\\fR while it changes the defaults, so that runs at "
        "once take turns.",
    ]
    lines += [".SH EXAMPLES"] + examples_roff(sections["Examples"])
    lines += [
        ".SH \"SEE ALSO\"",
        "The example assemblies in \\fI/usr/share/doc/tarvenholm/examples\\fR, the JSON "
        "Schemas in \\fI/usr/share/tarvenholm\\fR, and the README, "
        "\\fI/usr/share/doc/tarvenholm/README.md.gz\\fR, which describes the exit codes, "
        "the JSON keys and the rules for meshes in full. STEP files are read by the "
        "package \\fBtarvenholm\\-step\\fR.",
    ]
    with open(output, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
