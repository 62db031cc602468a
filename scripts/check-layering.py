#!/usr/bin/env python3
"""Holds every #include between folders against the one table of layers.

Usage: check-layering.py ROOT

Scans every C/C++ source, header and resource script under ROOT (the files
git knows of, tracked or not ignored, when ROOT is a git checkout; otherwise
every file under ROOT outside build/), and prints one line per include that
goes against the table below:

  engine/x.cpp:3: includes "ui/y.h": folder 'engine' may not use 'ui' (engine may use: base, host)

It exits 1 when there is any such line, 2 when the table itself is
inconsistent, and 0 with a one-line summary otherwise.

A file belongs to the deepest folder of the table that holds it; so does an
included path, read from the repository root. An include of a folder that is
not in the table is an error, so a new folder must be added here first.
Includes of system and third-party headers (<...> naming no file of the
tree, "gtest/...", "gmock/...") are not checked.
"""

import os
import posixpath
import re
import subprocess
import sys

# Stands for "every folder of the table".
ANY = "*"

# Marks an arrow that holds in the Windows build only: the folders reached
# through it (and only through it) are included under a _WIN32 condition
# (#ifdef _WIN32, #if defined(_WIN32), the #else of #ifndef _WIN32).
ON_WINDOWS = " on Windows"

# The folders and the folders each may use, written from the "may use"
# column of DESIGN.md's folder table. Arrows are transitive: a folder may use
# what the folders it may use may use (the closure is computed below).
# "X types" counts as X: the types live in X's headers.
MAY_USE = {
    "base": [],
    "base/win32": ["base"],
    "host": ["base"],
    # The simulated host is built from what formats/ read: formats/ types.
    "host/sim": ["host", "formats", "base"],
    "host/com": ["host", "base/win32"],
    "formats": ["mesh", "base"],
    "mesh": ["base"],
    "engine": ["host", "base"],
    # Pure functions of totals: engine/ types.
    "report": ["engine", "base"],
    # engine/ types; base/ through host/.
    "marker": ["host", "engine"],
    # Never base/win32/: see NEVER.
    "ui": ["host", "engine", "report", "marker", "base"],
    "ui/win32": ["ui", "base/win32"],
    "addin": ["ui"],
    "addin/win32": ["addin", "base/win32"],
    "addin/com": ["addin", "addin/win32", "host/com", "ui/win32"],
    "hydrostatics": ["mesh", "base"],
    "drawing": ["mesh", "base"],
    # The study: every portable folder, and addin/win32/ on Windows: see
    # ON_WINDOWS.
    "app": [
        "addin", "host/sim", "formats", "mesh", "ui", "engine", "report",
        "hydrostatics", "drawing", "base", "addin/win32" + ON_WINDOWS
    ],
    # The console host and the Python module are shells over the study.
    "cli": ["app"],
    "python": ["app"],
    "e2e": ["addin/com", "host/sim"],
    # "What they test", "the code they fuzz", "anything": every folder.
    "tests": ANY,
    "fuzz": ANY,
    "scripts": ANY,
    "bench": ANY,
    # The installer script and the Debian package's metadata: no C++ of
    # its own to include anything.
    "packaging": [],
    # The package's tests: like tests/, what they test (the schema is held
    # against the assembly-file loader, the package against the program).
    "packaging/tests": ANY,
}

# Folders built only for Windows (a folder's win32/ or com/ edge, and the
# tests that drive the DLL under Wine). The rest is portable.
WINDOWS_ONLY = {"base/win32", "host/com", "ui/win32", "addin/win32",
                "addin/com", "e2e"}

# Arrows the closure must never contain: the study, the console host and the
# Python module never link the COM module or the Win32 dialogs; the study
# knows neither shell over it; hydrostatics stays a library of its own below
# the study; and the dialogs' logic stays off the Windows edge. Besides, a portable folder reaches a Windows-only folder
# only through an ON_WINDOWS arrow, and then only under a _WIN32 condition;
# the ANY rows need no condition, their CMakeLists.txt choose the files each
# build compiles (all checked in CheckTable and CheckFile).
NEVER = {
    "app": ["cli", "python", "addin/com", "host/com", "ui/win32"],
    "cli": ["addin/com", "host/com", "ui/win32"],
    "python": ["addin/com", "host/com", "ui/win32"],
    "hydrostatics": ["app"],
    "ui": ["base/win32"],
}

# Folders whose every file is test code (tests, fuzz targets, benchmarks,
# tools): like *_test.cpp files, they may use the testing/ helpers.
TEST_FOLDERS = {"tests", "fuzz", "bench", "scripts", "e2e", "packaging/tests"}

# Test code is a *_test.cpp file, a file under a testing/ folder, or any
# file of TEST_FOLDERS. Besides what its folder may use, test code may use
#   - its own folder's testing/ helpers and those of every portable folder
#     (a portable folder's tests build in both builds, so they reach a
#     Windows-only folder's helpers only when the folder may use that
#     folder itself);
#   - what the helpers it includes may use: a ui/ test that includes
#     host/sim/testing/ may name host/sim/'s types the helper hands back.
# Code other than test code never includes a testing/ header.

# Headers generated in the build directory, with the folder that owns them.
# base/version.h names its folder already.
GENERATED = {"tarvenholm.h": "addin/com"}

# Headers of third-party code that include with quotes.
THIRD_PARTY_PREFIXES = ("gtest/", "gmock/")

SOURCE_EXTENSIONS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp",
                     ".hxx", ".inl", ".ipp", ".idl", ".rc")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def Closure(table, windows):
    """Returns, for every folder, the set of folders it may use, in the
    Windows build when windows is true, in every build otherwise."""
    folders = set(table)
    closure = {}

    def Arrows(uses):
        for used in uses:
            if not used.endswith(ON_WINDOWS):
                yield used
            elif windows:
                yield used[:-len(ON_WINDOWS)]

    def Reach(folder, path):
        if folder in closure:
            return closure[folder]
        if folder in path:
            raise ValueError("the arrows go round: " + " -> ".join(path + [folder]))
        uses = table[folder]
        direct = folders - {folder} if uses == ANY else set(Arrows(uses))
        reached = set(direct)
        if uses != ANY:
            for used in direct:
                reached |= Reach(used, path + [folder])
        closure[folder] = reached
        return reached

    for folder in table:
        Reach(folder, [])
    return closure


def CheckTable(table, closure, portable):
    """Returns the table's own inconsistencies, one line each."""
    problems = []
    for folder, uses in table.items():
        if uses == ANY:
            continue
        for used in uses:
            if used.endswith(ON_WINDOWS):
                used = used[:-len(ON_WINDOWS)]
            if used not in table:
                problems.append("'%s' may use '%s', which is not in the table" %
                                (folder, used))
    for folder in WINDOWS_ONLY | set(TEST_FOLDERS) | set(NEVER):
        if folder not in table:
            problems.append("'%s' is named but is not in the table" % folder)
    for folder, forbidden in NEVER.items():
        for other in forbidden:
            if other in closure.get(folder, ()):
                problems.append("'%s' reaches '%s', which it must never use" %
                                (folder, other))
    for folder, uses in table.items():
        if folder in WINDOWS_ONLY or uses == ANY:
            continue
        for other in sorted(portable[folder] & WINDOWS_ONLY):
            problems.append("portable '%s' reaches Windows-only '%s'" %
                            (folder, other))
    return problems


def FolderOf(path, table):
    """Returns (deepest table folder holding path, rest of the path), or
    (None, path) when no folder of the table holds it."""
    parts = path.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:depth])
        if folder in table:
            return folder, "/".join(parts[depth:])
    return None, path


def IsTestingPath(rest):
    return "testing" in rest.split("/")[:-1]


def IsTestCode(path, folder, rest):
    name = posixpath.basename(path)
    stem = name.rsplit(".", 1)[0]
    return (stem.endswith("_test") or IsTestingPath(rest) or
            folder in TEST_FOLDERS)


def IsSource(path):
    name = path[:-3] if path.endswith(".in") else path
    return name.endswith(SOURCE_EXTENSIONS)


def ListFiles(root):
    """Returns the repository-relative paths of the source files under root."""
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                             capture_output=True, text=True, check=True).stdout.strip()
        in_git = os.path.realpath(top) == os.path.realpath(root)
    except (OSError, subprocess.CalledProcessError):
        in_git = False
    if in_git:
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others",
             "--exclude-standard"],
            capture_output=True, text=True, check=True).stdout.split("\0")
        paths = [p for p in listed if p and os.path.isfile(os.path.join(root, p))]
    else:
        paths = []
        for directory, subdirs, files in os.walk(root):
            relative = os.path.relpath(directory, root)
            if relative == ".":
                subdirs[:] = [d for d in subdirs if d != "build" and not d.startswith(".")]
                relative = ""
            for name in files:
                paths.append(posixpath.join(relative.replace(os.sep, "/"), name))
    return sorted(set(p for p in paths if IsSource(p)))


def MayUseText(folder, closure, portable):
    uses = [used if used in portable[folder] else used + " (on Windows)"
            for used in sorted(closure[folder])]
    return "%s may use: %s" % (folder, ", ".join(uses) if uses else "nothing")


WIN32_TEST = re.compile(r"^(defined\s*\(\s*_WIN32\s*\)|defined\s+_WIN32|_WIN32)$")
WIN32_NEGATED = re.compile(r"^!\s*(defined\s*\(\s*_WIN32\s*\)|defined\s+_WIN32|_WIN32)$")
CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b\s*(.*?)\s*(//.*)?$")


class Conditions:
    """Follows #if nesting far enough to tell whether a line is compiled
    only for Windows."""

    def __init__(self):
        # One [branch is Windows-only, an earlier branch was "not Windows"]
        # per open #if.
        self.stack = []

    def Read(self, line):
        match = CONDITIONAL.match(line)
        if not match:
            return
        directive, expression = match.group(1), match.group(2)
        if directive == "ifdef":
            self.stack.append([expression == "_WIN32", False])
        elif directive == "ifndef":
            self.stack.append([False, expression == "_WIN32"])
        elif directive == "if":
            self.stack.append([bool(WIN32_TEST.match(expression)),
                               bool(WIN32_NEGATED.match(expression))])
        elif directive in ("elif", "else") and self.stack:
            top = self.stack[-1]
            top[0] = top[1] or (directive == "elif" and bool(WIN32_TEST.match(expression)))
        elif directive == "endif" and self.stack:
            self.stack.pop()

    def OnWindowsOnly(self):
        return any(windows for windows, _ in self.stack)


def CheckFile(root, path, table, closure, portable, tracked):
    """Returns (violations, number of includes between folders checked)."""
    folder, rest = FolderOf(path, table)
    if folder is None:
        return ["%s:1: folder '%s' is not in the layering table of "
                "scripts/check-layering.py" % (path, posixpath.dirname(path) or ".")], 0
    is_test = IsTestCode(path, folder, rest)
    allowed = closure[folder] | {folder}

    includes = []
    conditions = Conditions()
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            conditions.Read(line)
            match = INCLUDE.match(line)
            if match:
                includes.append((number, match.group(1), match.group(2),
                                 conditions.OnWindowsOnly()))

    resolved = []
    violations = []
    for number, quote, included, windows in includes:
        where = '%s:%d: includes %s%s%s' % (path, number, quote, included,
                                              '"' if quote == '"' else ">")
        if quote == "<" and included not in tracked:
            continue
        if included.startswith(THIRD_PARTY_PREFIXES):
            continue
        if included in GENERATED:
            resolved.append((where, GENERATED[included], False, windows))
            continue
        normal = posixpath.normpath(included)
        if "/" not in normal or normal.startswith(".."):
            violations.append("%s: not a path from the repository root" % where)
            continue
        target, target_rest = FolderOf(normal, table)
        if target is None:
            violations.append(
                "%s: folder '%s' is not in the layering table of "
                "scripts/check-layering.py" % (where, posixpath.dirname(normal)))
            continue
        resolved.append((where, target, IsTestingPath(target_rest), windows))

    # What test code may use grows with the helpers it includes.
    if is_test:
        for where, target, helper, _ in resolved:
            if helper and (target in allowed or target not in WINDOWS_ONLY or
                           folder in WINDOWS_ONLY):
                allowed = allowed | {target} | closure[target]

    needs_condition = (folder not in WINDOWS_ONLY and MAY_USE[folder] != ANY)
    for where, target, helper, windows in resolved:
        if helper and not is_test:
            violations.append(
                "%s: folder '%s' may not use '%s/testing' (only *_test.cpp "
                "files and testing/ helpers use testing/ helpers)" %
                (where, folder, target))
        elif helper and target not in allowed:
            violations.append(
                "%s: folder '%s' may not use '%s/testing' (%s; its tests also "
                "the testing/ helpers of portable folders)" %
                (where, folder, target, MayUseText(folder, closure, portable)))
        elif target not in allowed:
            extra = ("; its tests also what the testing/ helpers they include "
                     "may use") if is_test else ""
            violations.append("%s: folder '%s' may not use '%s' (%s%s)" %
                              (where, folder, target,
                               MayUseText(folder, closure, portable), extra))
        elif needs_condition and target in WINDOWS_ONLY and not windows:
            violations.append(
                "%s: folder '%s' may use '%s' only on Windows (the include "
                "sits under #ifdef _WIN32)" % (where, folder, target))
    return violations, len(resolved)


def main(argv):
    if len(argv) != 2:
        print("usage: check-layering.py ROOT", file=sys.stderr)
        return 2
    root = argv[1]
    try:
        closure = Closure(MAY_USE, windows=True)
        portable = Closure(MAY_USE, windows=False)
    except ValueError as error:
        print("check-layering.py: the table is wrong: %s" % error, file=sys.stderr)
        return 2
    problems = CheckTable(MAY_USE, closure, portable)
    if problems:
        for problem in problems:
            print("check-layering.py: the table is wrong: %s" % problem, file=sys.stderr)
        return 2

    files = ListFiles(root)
    tracked = set(files)
    violations = []
    checked = 0
    for path in files:
        found, count = CheckFile(root, path, MAY_USE, closure, portable, tracked)
        violations += found
        checked += count
    for violation in violations:
        print(violation)
    if violations:
        print("layering: %d of the includes between folders go against the "
              "table in scripts/check-layering.py" % len(violations), file=sys.stderr)
        return 1
    print("layering: %d includes in %d files, all in allowed directions" %
          (checked, len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
