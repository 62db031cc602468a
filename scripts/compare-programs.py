#!/usr/bin/env python3
"""Runs two tarvenholm programs over the same invocations and compares them.

Usage:
  compare-programs.py record [--build DIR] [--store DIR] [--tests NAMES]
  compare-programs.py replay --old PROGRAM --new PROGRAM [--store DIR]
                             [--jobs N] [--only TEXT] [--ignore-new REGEX]

Record (once, well under a minute) fills the store, /tmp/tarvenholm-compare
by default and never inside a checkout, with invocations of the program:

  - every run of the program test suites of the Linux build DIR (default
    build/linux beside this script): the ctest tests whose executables have
    the program's path compiled in, or the executables named by --tests. For
    the length of the ctest run the program is swapped for a recording
    stand-in that writes down each run's arguments, working folder,
    environment, umask, file-size limit and ignored and blocked signals, and
    copies the working folder, the HOME and XDG_CONFIG_HOME folders and every
    file named by an absolute argument as they are just before the run; then
    it runs the real program. The program is put back afterwards, also when
    the run is interrupted (after a kill -9, record says what to move back).
    The build recorded need not be OLD or NEW: replay runs the programs it
    is given;
  - the packaged examples and the built-in sample under every command and
    the options that matter, the help of each command and some usage errors;
  - every fuzz seed given to measure (text and JSON) under the name its
    target reads, and to float and stability, with the settings and number
    seeds also used as a stored setting and as a volume to print.

Replay (parallel, --jobs processes, 4 by default) restores each invocation's
folders at the same paths and runs OLD there twice, then NEW, each with the
recorded environment, empty standard input and standard output and error
captured. After each run it reads the exit status, both outputs and every
file under the restored folders, byte for byte; a copy of the program or of
its STEP module in those folders counts as that side's own. An invocation
whose two OLD runs disagree is non-deterministic and left out. It prints
each difference with a short diff, then

  N invocations compared, M identical, K differ, J non-deterministic excluded

where N = M + K, and exits 1 when K > 0 (2 on a usage or store error). The
report is also written to STORE/report.txt. PROGRAM is a tarvenholm binary
or a build folder holding bin/tarvenholm; its STEP module is the one the
program itself would load (../lib/<multiarch>/tarvenholm/ or beside it).

Runs that the tests make with standard output on /dev/full, into a closed
pipe or at the same time as another are replayed one at a time with the
output captured. Only folders that the tests created under the temporary
folder (or that record made for the examples) are ever restored or deleted;
a run that names another place it could write to is skipped and listed, as
is an `options` run whose settings folder is not one of those.

Old against new, e.g. main before and after a refactor (the record is made
once, from a build nobody else runs tests of meanwhile, and serves every
replay after it):
  scripts/compare-programs.py record --build /path/to/old/build/linux
  scripts/compare-programs.py replay --old /path/to/old/build/linux \\
      --new build/linux
A program against itself must show no difference; --only TEXT replays the
invocations whose line in the report holds TEXT, e.g. --only fuzz- or
--only StabilityCommandTest. --ignore-new REGEX leaves out the lines of
NEW's standard output that match it, for what a change adds on purpose: a
new JSON key, say --ignore-new '^  "format_version": '.
"""

import argparse
import concurrent.futures
import difflib
import hashlib
import json
import mmap
import os
import re
import resource
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import sysconfig
import tempfile
import time

SCRIPT = os.path.realpath(__file__)
REPO = os.path.dirname(os.path.dirname(SCRIPT))
DEFAULT_STORE = os.path.join(tempfile.gettempdir(), "tarvenholm-compare")
STEP_MODULE = "tarvenholm-step.so"
# The name the real program has beside the stand-in while the tests run.
REAL_NAME = ".tarvenholm-recorded-real"
PROGRAM_TOKEN = "<program>"
MODULE_TOKEN = "<step module>"
# Options whose value the program writes to.
WRITING_OPTIONS = ("--save", "--svg", "--wetted-mesh")
# Places the program may be pointed at without anything being kept there.
PASS_THROUGH = ("/dev/", "/proc/")
DIFF_LINES = 30

STAND_IN = """#!/bin/bash
# Stands in for the tarvenholm program while compare-programs.py records the
# tests' runs of it: writes the run down, then runs the real program.
# The signal masks are read without a child, which would block SIGCHLD.
masks=
while read -r key value; do
  case $key in SigIgn:|SigBlk:) masks="$masks$value,";; esac
done </proc/$$/status
( ulimit -S -f unlimited 2>/dev/null || ulimit -S -f "$(ulimit -H -f)"
  exec {python} {script} _record-one {store} $$ "$masks" "$0" "$@" ) \\
  </dev/null >/dev/null 2>>{store}/recorder-errors.log
if [ "$0" -ef {self} ]; then exec -a "$0" {real} "$@"; fi
# A copy of the program elsewhere: the real one takes its place for the run,
# so that it looks for its module from there.
keep="$0.recording-stand-in.$$"
mv -f "$0" "$keep" && cp {real} "$0"
"$0" "$@"
status=$?
mv -f "$keep" "$0"
exit $status
"""


def StandIn(store, program):
    real = os.path.join(os.path.dirname(program), REAL_NAME)
    return STAND_IN.format(python=shlex.quote(sys.executable),
                           script=shlex.quote(SCRIPT),
                           store=shlex.quote(store.folder),
                           self=shlex.quote(program), real=shlex.quote(real))


def Fail(message):
    print("compare-programs: " + message, file=sys.stderr)
    sys.exit(2)


def Sha(data):
    return hashlib.sha256(data).hexdigest()


def FileSha(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def WriteAtomically(path, data):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def Inside(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def ProgramOf(path):
    """The tarvenholm binary of a binary path or of a build folder."""
    path = os.path.realpath(path)
    if os.path.isdir(path):
        path = os.path.join(path, "bin", "tarvenholm")
    if not os.access(path, os.X_OK) or os.path.isdir(path):
        Fail(path + ": not a tarvenholm program")
    return path


def ModuleOf(program):
    """The STEP module the program loads: the package's place, then beside."""
    folder = os.path.dirname(os.path.realpath(program))
    multiarch = sysconfig.get_config_var("MULTIARCH") or ""
    for place in (os.path.join(folder, "..", "lib", multiarch, "tarvenholm"), folder):
        module = os.path.normpath(os.path.join(place, STEP_MODULE))
        if os.path.isfile(module):
            return module
    return None


# ---------------------------------------------------------------- the store


class Store:
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.blobs = os.path.join(self.folder, "blobs")
        self.invocations = os.path.join(self.folder, "invocations")

    def Meta(self):
        try:
            with open(os.path.join(self.folder, "meta.json")) as f:
                return json.load(f)
        except OSError:
            Fail(self.folder + ": no recorded invocations; run record first")

    def PutBlob(self, data):
        digest = Sha(data)
        path = os.path.join(self.blobs, digest)
        if not os.path.exists(path):
            WriteAtomically(path, data)
        return digest

    def PutFile(self, source):
        digest = FileSha(source)
        path = os.path.join(self.blobs, digest)
        if not os.path.exists(path):
            temporary = "%s.%d.tmp" % (path, os.getpid())
            shutil.copyfile(source, temporary)
            os.replace(temporary, path)
        return digest

    def Blob(self, digest):
        return os.path.join(self.blobs, digest)

    def PutInvocation(self, name, invocation):
        WriteAtomically(os.path.join(self.invocations, name + ".json"),
                        json.dumps(invocation, indent=1).encode())

    def Invocations(self):
        names = sorted(os.listdir(self.invocations))
        for name in names:
            if name.endswith(".json"):
                with open(os.path.join(self.invocations, name)) as f:
                    yield json.load(f)


def DataParts(path, size):
    """The (offset, bytes) parts of a file with holes, holes left out."""
    with open(path, "rb") as f:
        parts = []
        offset = 0
        while offset < size:
            try:
                start = os.lseek(f.fileno(), offset, os.SEEK_DATA)
            except OSError:
                break
            end = os.lseek(f.fileno(), start, os.SEEK_HOLE)
            f.seek(start)
            parts.append((start, f.read(end - start)))
            offset = end
        return parts


def HasHoles(status):
    """A big file mostly of holes (small ones may look so before writeback)."""
    return status.st_size > 1 << 20 and \
        status.st_blocks * 512 < status.st_size // 2


def Snapshot(store, root, special):
    """The tree at `root` as entries, its files kept in the store.

    `special` maps a content hash to the token that file stands for."""
    try:
        top = os.lstat(root)
    except FileNotFoundError:
        return None
    entries = []

    def Add(path, relative, status):
        mode = stat.S_IMODE(status.st_mode)
        if stat.S_ISLNK(status.st_mode):
            entries.append({"path": relative, "type": "link",
                            "target": os.readlink(path)})
        elif stat.S_ISDIR(status.st_mode):
            entries.append({"path": relative, "type": "dir", "mode": mode})
            for name in sorted(os.listdir(path)):
                child = os.path.join(path, name)
                Add(child, os.path.join(relative, name) if relative else name,
                    os.lstat(child))
        elif stat.S_ISREG(status.st_mode) and HasHoles(status):
            # Big files the tests make with a size alone.
            parts = DataParts(path, status.st_size)
            entries.append({"path": relative, "type": "holes", "mode": mode,
                            "size": status.st_size,
                            "parts": [[at, store.PutBlob(data)]
                                      for at, data in parts]})
        elif stat.S_ISREG(status.st_mode):
            digest = store.PutFile(path)
            entry = {"path": relative, "type": "file", "mode": mode,
                     "blob": digest}
            if digest in special:
                entry["stands_for"] = special[digest]
            entries.append(entry)
        elif stat.S_ISFIFO(status.st_mode):
            entries.append({"path": relative, "type": "fifo", "mode": mode})
        else:
            entries.append({"path": relative, "type": "other", "mode": mode})

    Add(root, "", top)
    return entries


def Outermost(paths):
    """The paths that lie in no other of them."""
    kept = []
    for path in sorted(set(paths)):
        if not any(Inside(path, k) for k in kept):
            kept.append(path)
    return kept


# ----------------------------------------------------------------- recording


def FileSizeLimit(limits_text):
    for line in limits_text.splitlines():
        if line.startswith("Max file size"):
            soft, hard = line.split()[3:5]
            return [None if soft == "unlimited" else int(soft),
                    None if hard == "unlimited" else int(hard)]
    return [None, None]


def IsScratch(path, meta):
    """A folder made under the temporary folder since the record began."""
    tmp = meta["tmp"]
    if not Inside(path, tmp) or path == tmp or Inside(path, meta["store"]):
        return False
    top = path[len(tmp):].lstrip("/").split("/", 1)[0]
    return top not in meta["tmp_before"]


def SettingsFolder(env, cwd):
    base = env.get("XDG_CONFIG_HOME") or os.path.join(env.get("HOME", "/"),
                                                      ".config")
    return os.path.normpath(os.path.join(cwd, base))


def ClassifyArguments(args, meta):
    """The absolute paths among the arguments: (roots, reasons to skip).

    A path outside the scratch folders is harmless when nothing can be made
    there, and kept by its hash when it is a file the run only reads."""
    roots, problems = [], []
    writes = False
    for arg in args:
        value = arg
        written, writes = writes, arg in WRITING_OPTIONS
        if arg.startswith("--") and "=" in arg:
            option, value = arg.split("=", 1)
            written = option in WRITING_OPTIONS
        if not value.startswith("/"):
            continue
        path = os.path.normpath(value)
        if IsScratch(path, meta):
            roots.append(path)
        elif path.startswith(PASS_THROUGH) or path in ("/dev", "/proc"):
            continue
        elif not os.path.lexists(path) and \
                not os.path.isdir(os.path.dirname(path)):
            continue
        elif written:
            problems.append("writes to " + path + ", outside the scratch "
                            "folders")
        elif os.path.isfile(path) and not os.path.islink(path):
            roots.append(path)
        else:
            problems.append("names " + path + ", outside the scratch "
                            "folders")
    return roots, problems


def RecordOne(store_folder, shell_pid, masks, argv0, args):
    """Called by the stand-in: writes down the run it is about to make."""
    store = Store(store_folder)
    meta = store.Meta()
    proc = "/proc/%s/" % shell_pid
    with open(proc + "environ", "rb") as f:
        raw = f.read().split(b"\0")
    env = {}
    for item in raw:
        if b"=" in item:
            key, value = item.split(b"=", 1)
            env[key.decode(errors="surrogateescape")] = \
                value.decode(errors="surrogateescape")
    # SigBlk comes before SigIgn in /proc/PID/status.
    blocked, ignored = (int(m, 16) for m in masks.split(",")[:2])
    with open(proc + "limits") as f:
        fsize = FileSizeLimit(f.read())
    umask = os.umask(0)
    os.umask(umask)
    cwd = os.getcwd()
    outputs = {}
    for fd in (0, 1, 2):
        try:
            outputs[str(fd)] = os.readlink(proc + "fd/%d" % fd)
        except OSError:
            outputs[str(fd)] = "closed"

    program = os.path.realpath(os.path.join(cwd, argv0))
    problems = []
    roots = []
    if IsScratch(cwd, meta):
        roots.append(cwd)
    else:
        problems.append("runs in " + cwd + ", outside the scratch folders")
    for name in ("HOME", "XDG_CONFIG_HOME"):
        if name in env:
            folder = os.path.normpath(os.path.join(cwd, env[name]))
            if IsScratch(folder, meta):
                roots.append(folder)
    if program != meta["program"]:
        if IsScratch(program, meta):
            roots.append(os.path.dirname(program))
        else:
            problems.append("runs a copy of the program at " + program)
    arg_roots, arg_problems = ClassifyArguments(args, meta)
    roots += arg_roots
    problems += arg_problems
    settings = SettingsFolder(env, cwd)
    unisolated = args[:1] == ["options"] and not IsScratch(settings, meta)

    special = {meta["stand_in_sha"]: PROGRAM_TOKEN,
               meta["program_sha"]: PROGRAM_TOKEN}
    if meta.get("module_sha"):
        special[meta["module_sha"]] = MODULE_TOKEN
    kept = []
    for root in Outermost(roots):
        scratch = IsScratch(root, meta)
        entry = {"path": root, "scratch": scratch}
        if scratch:
            entry["tree"] = Snapshot(store, root, special)
        else:
            entry["sha"] = FileSha(root)
        kept.append(entry)

    stamp = time.time_ns()
    invocation = {
        "id": "test-%d-%d" % (stamp, os.getpid()),
        "source": "tests",
        "program": program,
        "argv0": argv0,
        "args": args,
        "cwd": cwd,
        "env": env,
        "umask": umask,
        "fsize": fsize,
        "ignored_signals": ignored,
        "blocked_signals": blocked,
        "outputs": outputs,
        "roots": kept,
        "problems": problems,
        "options_unisolated": unisolated,
    }
    store.PutInvocation(invocation["id"], invocation)


def ProgramTests(build, program):
    """The ctest tests whose executables have the program's path in them."""
    listing = subprocess.run(
        ["ctest", "--test-dir", build, "--show-only=json-v1"],
        check=True, capture_output=True).stdout
    tests = json.loads(listing)["tests"]
    needle = program.encode()
    found = {}
    for test in tests:
        executable = test.get("command", [None])[0]
        if not executable:
            continue
        if executable not in found:
            try:
                with open(executable, "rb") as f, mmap.mmap(
                        f.fileno(), 0, access=mmap.ACCESS_READ) as data:
                    found[executable] = data.find(needle) >= 0
            except (OSError, ValueError):
                found[executable] = False
        test["executable"] = executable
    return [t for t in tests if found.get(t.get("executable"))]


def RecordTests(store, meta, build, program, names, jobs):
    tests = ProgramTests(build, program)
    if names:
        wanted = set(names)
        tests = [t for t in tests
                 if os.path.basename(t["executable"]) in wanted]
        missing = wanted - {os.path.basename(t["executable"]) for t in tests}
        if missing:
            Fail("no such program tests: " + ", ".join(sorted(missing)))
    if not tests:
        Fail(build + ": no test runs " + program)
    executables = sorted({os.path.basename(t["executable"]) for t in tests})
    print("record: %d tests of %s" % (len(tests), ", ".join(executables)))
    pattern = "^(" + "|".join(re.escape(t["name"]) for t in tests) + ")$"

    real = os.path.join(os.path.dirname(program), REAL_NAME)
    if os.path.lexists(real):
        Fail(real + " is left from an interrupted record: move it back to " +
             program + " first")
    stand_in = StandIn(store, program)
    previous = {s: signal.getsignal(s) for s in (signal.SIGINT,
                                                signal.SIGTERM)}

    def Interrupted(number, frame):
        raise KeyboardInterrupt

    for s in previous:
        signal.signal(s, Interrupted)
    os.rename(program, real)
    try:
        with open(program, "w") as f:
            f.write(stand_in)
        os.chmod(program, 0o755)
        start = time.time()
        run = subprocess.run(["ctest", "--test-dir", build, "-R", pattern,
                              "-j", str(jobs)], capture_output=True,
                             text=True)
        print("record: ctest took %.0f s, exit status %d" %
              (time.time() - start, run.returncode))
        summary = [line for line in run.stdout.splitlines()
                   if "tests passed" in line or "***" in line]
        for line in summary[:20]:
            print("  " + line.strip())
    finally:
        os.replace(real, program)
        for s, handler in previous.items():
            signal.signal(s, handler)
    errors = os.path.join(store.folder, "recorder-errors.log")
    if os.path.exists(errors) and os.path.getsize(errors):
        print("record: the recorder complained, see " + errors)


def SourceOf(build):
    """The checkout a CMake build folder was configured from."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return os.path.realpath(line.split("=", 1)[1].strip())
    except OSError:
        pass
    return build


def Record(options):
    build = os.path.realpath(options.build)
    program = ProgramOf(build)
    store = Store(options.store)
    for checkout in (REPO, SourceOf(build), build):
        if Inside(os.path.realpath(store.folder), checkout):
            Fail(store.folder + ": the store must lie outside the checkout")
    if os.path.exists(store.folder):
        if not os.path.exists(os.path.join(store.folder, "meta.json")):
            if os.listdir(store.folder):
                Fail(store.folder + ": not empty and not a store")
        shutil.rmtree(store.folder)
    # The recorded environments stay the user's own.
    os.makedirs(store.folder, mode=0o700)
    os.makedirs(store.blobs)
    os.makedirs(store.invocations)
    tmp = os.path.realpath(tempfile.gettempdir())
    module = ModuleOf(program)
    meta = {
        "program": program,
        "program_sha": FileSha(program),
        "module": module,
        "module_sha": FileSha(module) if module else None,
        "module_blob": store.PutFile(module) if module else None,
        "stand_in_sha": Sha(StandIn(store, program).encode()),
        "store": store.folder,
        "tmp": tmp,
        "tmp_before": sorted(os.listdir(tmp)),
        "generated": os.path.join(tmp, "tarvenholm-compare-runs-%s" %
                                  Sha(store.folder.encode())[:8]),
    }
    WriteAtomically(os.path.join(store.folder, "meta.json"),
                    json.dumps(meta, indent=1).encode())
    start = time.time()
    if not options.no_generated:
        count = Generate(store, meta, options.repo)
        print("record: %d invocations of the examples and fuzz seeds" % count)
    if not options.no_tests:
        RecordTests(store, meta, build, program, options.tests, options.jobs)
    total = len(os.listdir(store.invocations))
    print("record: %d invocations in %s, %.0f s" %
          (total, store.folder, time.time() - start))


# ------------------------------------------- the examples and the fuzz seeds


class Generator:
    """Invocations made up here, each in a scratch folder of its own."""

    def __init__(self, store, meta):
        self.store = store
        self.meta = meta
        self.count = 0

    def Add(self, source, args, files, config=None):
        """Runs `args` in a folder holding `files` (name to bytes).

        `config` is the text of the stored settings file, if any."""
        self.count += 1
        cwd = os.path.join(self.meta["generated"], "%05d" % self.count)
        tree = [{"path": "", "type": "dir", "mode": 0o755},
                {"path": "home", "type": "dir", "mode": 0o755}]
        folders = {"", "home"}
        if config is not None:
            files = dict(files)
            files["config/Quorvel/settings.ini"] = config
        for name in sorted(files):
            parts = name.split("/")
            for depth in range(1, len(parts)):
                folder = "/".join(parts[:depth])
                if folder not in folders:
                    folders.add(folder)
                    tree.append({"path": folder, "type": "dir",
                                 "mode": 0o755})
            tree.append({"path": name, "type": "file", "mode": 0o644,
                         "blob": self.store.PutBlob(files[name])})
        invocation = {
            "id": "%s-%05d" % (source, self.count),
            "source": source,
            "program": self.meta["program"],
            "argv0": "tarvenholm",
            "args": args,
            "cwd": cwd,
            "env": {"PATH": "/usr/bin:/bin", "HOME": cwd + "/home",
                    "XDG_CONFIG_HOME": cwd + "/config", "LC_ALL": "C"},
            "umask": 0o022,
            "fsize": [None, None],
            "ignored_signals": 0,
            "blocked_signals": 0,
            "outputs": {"0": "/dev/null", "1": "file", "2": "file"},
            "roots": [{"path": cwd, "scratch": True, "tree": tree}],
            "problems": [],
            "options_unisolated": False,
        }
        self.store.PutInvocation(invocation["id"], invocation)


def ExampleRuns():
    """The argument lists run on each example and on the sample yacht."""
    measure = [[], ["--list"], ["--format", "json"], ["--format", "csv"],
               ["--list", "--format", "csv"], ["--units", "in"],
               ["--units", "mm"], ["--units", "m"], ["--decimals", "0"],
               ["--decimals", "3"], ["--decimals", "6"],
               ["--units", "in", "--decimals", "1", "--format", "json"],
               ["--marker"], ["--svg", "out.svg"],
               ["--density", "500"], ["--no-suppressed"], ["--suppressed"],
               ["--no-lightweight", "--no-marker"]]
    float_ = [[], ["--level"], ["--heel", "10"], ["--trim", "1"],
              ["--draft", "0.3"], ["--draft", "1", "--heel", "5"],
              ["--format", "json"], ["--svg", "float.svg"],
              ["--wetted-mesh", "wetted.stl"], ["--forward", "+x"],
              ["--up", "+y"], ["--units", "mm", "--decimals", "2"],
              ["--water-density", "1000", "--format", "json"],
              ["--keel-z", "0"]]
    hydrostatics = [["--drafts", "0.1:1:0.1"],
                    ["--drafts", "0.2:2:0.2", "--format", "csv"],
                    ["--drafts", "0.1:1:0.3", "--format", "json"],
                    ["--drafts", "0.1:1:0.1", "--svg", "curves.svg"],
                    ["--drafts", "0.1:1:0.2", "--trim", "1"],
                    ["--drafts", "100:1000:100", "--units", "mm"]]
    stability = [[], ["--format", "csv"], ["--format", "json"],
                 ["--svg", "gz.svg"], ["--heel", "0:60:10"],
                 ["--downflooding", "30"],
                 ["--heel", "0:60:10", "--format", "json",
                  "--downflooding", "30"]]
    runs = [["measure"] + a for a in measure]
    runs += [["float"] + a for a in float_]
    runs += [["hydrostatics"] + a for a in hydrostatics]
    runs += [["stability"] + a for a in stability]
    return runs


def UsageRuns():
    runs = [["--help"], ["--version"], [], ["measure", "--help"],
            ["float", "--help"], ["hydrostatics", "--help"],
            ["stability", "--help"], ["options", "--help"], ["options"],
            ["options", "--units", "mm", "--decimals", "2"],
            ["frobnicate"], ["measure", "--units", "ft"],
            ["measure", "--decimals", "9"], ["measure", "--decimals", "x"],
            ["measure", "missing.json"], ["measure", "a.json", "b.json"],
            ["measure", "--bogus"], ["hydrostatics"],
            ["hydrostatics", "--drafts", "1:0:1"],
            ["hydrostatics", "--drafts", "0x1:2:1"],
            ["float", "--heel", "abc"], ["float", "--heel", "nan"],
            ["float", "--forward", "+y"], ["float", "--level", "--heel", "5"],
            ["stability", "--heel", "0:10"],
            ["stability", "--downflooding", "inf"],
            ["measure", "--svg"], ["options", "--coordsys", "maybe"]]
    return runs


def Generate(store, meta, repo):
    generator = Generator(store, meta)
    examples_folder = os.path.join(repo, "packaging", "examples")
    examples = {}
    for name in sorted(os.listdir(examples_folder)):
        with open(os.path.join(examples_folder, name), "rb") as f:
            examples[name] = f.read()
    for args in UsageRuns():
        generator.Add("usage", args, examples)
    inputs = sorted(examples) + [None]
    for name in inputs:
        for args in ExampleRuns():
            run = args[:1] + ([name] if name else []) + args[1:]
            generator.Add("examples", run, examples)
        if name and name.endswith(".json"):
            # --save onto a copy of the file and into a new one.
            files = dict(examples)
            files["copy.json"] = examples[name]
            generator.Add("examples", ["measure", "copy.json", "--marker",
                                       "--save", "copy.json"], files)
            generator.Add("examples", ["measure", name, "--save", "new.json",
                                       "--svg", "new.svg"], examples)
    generator.Add("examples", ["measure", "--save", "sample.json"], examples)
    generator.Add("examples", ["measure", "pontoon.stl", "--mesh-units", "mm"],
                  examples)
    generator.Add("examples", ["measure", "catamaran.json", "--select",
                               "Port Float-1"], examples)

    corpus = os.path.join(repo, "fuzz", "corpus")
    extension = {"assembly_file": ".json", "stl_reader": ".stl"}
    for target in sorted(os.listdir(corpus)):
        for seed in sorted(os.listdir(os.path.join(corpus, target))):
            with open(os.path.join(corpus, target, seed), "rb") as f:
                data = f.read()
            names = [seed + ext for ext in
                     ([extension[target]] if target in extension
                      else [".json", ".stl"])]
            for name in names:
                files = {name: data}
                generator.Add("fuzz", ["measure", name], files)
                generator.Add("fuzz", ["measure", name, "--format", "json"],
                              files)
                if target in extension:
                    generator.Add("fuzz", ["float", name], files)
                    generator.Add("fuzz", ["stability", name, "--heel",
                                           "0:90:15"], files)
            if target == "setting_text":
                # Byte 0 picks the decimal symbol; the rest is the text.
                text = data[1:].replace(b"\n", b" ").replace(b"\0", b"")
                for key in (b"Decimals", b"Units"):
                    config = b"[Startup]\n" + key + b"=" + text + b"\n"
                    generator.Add("fuzz", ["measure"], {}, config)
                    generator.Add("fuzz", ["options"], {}, config)
            if target == "number_format" and len(data) >= 11:
                value = struct.unpack("<d", data[:8])[0]
                decimals = struct.unpack("<h", data[8:10])[0]
                if value == value and abs(value) != float("inf"):
                    boat = json.dumps({"root": {"name": "N", "components": [
                        {"name": "P-1", "body": {"centroid": [value, 0, 1],
                                                 "volume": abs(value)}}]}})
                    generator.Add("fuzz", ["measure", "n.json", "--decimals",
                                           str(decimals % 7), "--format",
                                           ["text", "json", "csv"][
                                               data[10] % 3]],
                                  {"n.json": boat.encode()})
    return generator.count


# ------------------------------------------------------------------- replay


def RemoveTree(path):
    try:
        status = os.lstat(path)
    except FileNotFoundError:
        return
    if not stat.S_ISDIR(status.st_mode):
        os.unlink(path)
        return

    # Read-only folders the tests made would keep their entries.
    for folder, dirs, _ in os.walk(path):
        for name in dirs:
            child = os.path.join(folder, name)
            if not os.path.islink(child):
                os.chmod(child, 0o700)
    os.chmod(path, 0o700)
    shutil.rmtree(path)


class Side:
    """One program of the comparison with the files it counts as its own."""

    def __init__(self, name, program, store, meta):
        self.name = name
        self.program = program
        self.program_sha = FileSha(program)
        self.module = ModuleOf(program)
        if self.module is None and meta.get("module_blob"):
            self.module = store.Blob(meta["module_blob"])
        self.module_sha = FileSha(self.module) if self.module else None

    def Token(self, digest):
        if digest == self.program_sha:
            return PROGRAM_TOKEN
        if digest == self.module_sha:
            return MODULE_TOKEN
        return None


def Place(source, target, mode):
    """Puts `source` at `target`: a hard link when the mode agrees."""
    if stat.S_IMODE(os.stat(source).st_mode) == mode:
        try:
            os.link(source, target)
            return
        except OSError:
            pass
    shutil.copyfile(source, target)
    os.chmod(target, mode)


def Restore(store, root, tree, side, made):
    RemoveTree(root)
    if tree is None:
        return
    parent = os.path.dirname(root)
    missing = []
    while not os.path.isdir(parent):
        missing.append(parent)
        parent = os.path.dirname(parent)
    for folder in reversed(missing):
        os.makedirs(folder, exist_ok=True)
        made.add(folder)
    folders = []
    for entry in tree:
        path = os.path.join(root, entry["path"]) if entry["path"] else root
        kind = entry["type"]
        if kind == "dir":
            os.mkdir(path, 0o700)
            folders.append((path, entry["mode"]))
        elif kind == "file":
            token = entry.get("stands_for")
            if token == PROGRAM_TOKEN:
                Place(side.program, path, entry["mode"])
            elif token == MODULE_TOKEN and side.module:
                Place(side.module, path, entry["mode"])
            else:
                shutil.copyfile(store.Blob(entry["blob"]), path)
                os.chmod(path, entry["mode"])
        elif kind == "holes":
            with open(path, "wb") as f:
                for at, digest in entry["parts"]:
                    f.seek(at)
                    with open(store.Blob(digest), "rb") as part:
                        f.write(part.read())
                f.truncate(entry["size"])
            os.chmod(path, entry["mode"])
        elif kind == "link":
            os.symlink(entry["target"], path)
        elif kind == "fifo":
            os.mkfifo(path, entry["mode"])
    for path, mode in reversed(folders):
        os.chmod(path, mode)


def ReadTree(root, side):
    """Every entry under `root` after a run: path to a comparable value."""
    found = {}

    def Visit(path):
        try:
            status = os.lstat(path)
        except FileNotFoundError:
            return
        mode = stat.S_IMODE(status.st_mode)
        if stat.S_ISLNK(status.st_mode):
            found[path] = ("link", os.readlink(path))
        elif stat.S_ISDIR(status.st_mode):
            found[path] = ("dir", mode)
            try:
                names = sorted(os.listdir(path))
            except PermissionError:
                os.chmod(path, mode | 0o700)
                names = sorted(os.listdir(path))
                os.chmod(path, mode)
            for name in names:
                Visit(os.path.join(path, name))
        elif stat.S_ISREG(status.st_mode):
            if HasHoles(status):
                digest = hashlib.sha256(b"%d" % status.st_size)
                for at, data in DataParts(path, status.st_size):
                    digest.update(b"%d:" % at + Sha(data).encode())
                found[path] = ("file", mode, "holes " + digest.hexdigest(),
                               None)
                return
            if status.st_size > 64 << 20:
                found[path] = ("file", mode, FileSha(path), None)
                return
            with open(path, "rb") as f:
                data = f.read()
            digest = Sha(data)
            token = side.Token(digest)
            if token:
                found[path] = ("file", mode, token, None)
            else:
                found[path] = ("file", mode, digest, data)
        elif stat.S_ISFIFO(status.st_mode):
            found[path] = ("fifo", mode)
        else:
            found[path] = ("other", mode)

    Visit(root)
    return found


def Prepare(invocation):
    """The child's settings of the run, made between fork and exec."""
    umask = invocation["umask"]
    soft, hard = invocation["fsize"]
    ignored = invocation["ignored_signals"]
    blocked = invocation["blocked_signals"]
    infinity = resource.RLIM_INFINITY

    def Setup():
        os.umask(umask)
        resource.setrlimit(resource.RLIMIT_FSIZE,
                           (infinity if soft is None else soft,
                            infinity if hard is None else hard))
        for number in range(1, 65):
            if ignored >> (number - 1) & 1 and number not in (9, 19):
                try:
                    signal.signal(number, signal.SIG_IGN)
                except (OSError, ValueError):
                    pass
        signal.pthread_sigmask(signal.SIG_SETMASK,
                               [n for n in range(1, 65)
                                if blocked >> (n - 1) & 1])

    return Setup


def RunOnce(store, meta, invocation, side, scratch, timeout, made):
    roots = [r for r in invocation["roots"] if r["scratch"]]
    for root in roots:
        Restore(store, root["path"], root["tree"], side, made)
    program = invocation["program"]
    executable = side.program if program == meta["program"] else program
    out_path = os.path.join(scratch, "stdout")
    err_path = os.path.join(scratch, "stderr")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        try:
            child = subprocess.Popen(
                [invocation["argv0"]] + invocation["args"],
                executable=executable, cwd=invocation["cwd"],
                env=invocation["env"], stdin=subprocess.DEVNULL, stdout=out,
                stderr=err, preexec_fn=Prepare(invocation),
                restore_signals=True)
        except OSError as error:
            status = "could not start: %s" % error
        else:
            try:
                code = child.wait(timeout)
                status = ("signal %d" % -code) if code < 0 else code
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
                status = "timed out after %d s" % timeout
    with open(out_path, "rb") as f:
        stdout = f.read()
    with open(err_path, "rb") as f:
        stderr = f.read()
    files = {}
    for root in roots:
        files.update(ReadTree(root["path"], side))
    for root in roots:
        RemoveTree(root["path"])
    return {"status": status, "stdout": stdout, "stderr": stderr,
            "files": files}


def Text(data):
    return data.decode("utf-8", errors="backslashreplace")


def ShortDiff(old, new):
    """A unified diff of two outputs, or where two binary ones part."""
    if b"\0" in old or b"\0" in new:
        at = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b),
                  min(len(old), len(new)))
        return ["binary: %d bytes against %d, first difference at byte %d"
                % (len(old), len(new), at)]
    lines = list(difflib.unified_diff(
        Text(old).splitlines(keepends=True),
        Text(new).splitlines(keepends=True), "old", "new", n=1))
    shown = [line.rstrip("\n") if line.endswith("\n")
             else line + "  (no line end)" for line in lines[:DIFF_LINES]]
    if len(lines) > DIFF_LINES:
        shown.append("... %d more diff lines" % (len(lines) - DIFF_LINES))
    return shown


def Differences(old, new):
    """What differs between two runs, as (what, detail lines)."""
    found = []
    if old["status"] != new["status"]:
        found.append(("exit status", ["old: %s" % old["status"],
                                      "new: %s" % new["status"]]))
    for stream in ("stdout", "stderr"):
        if old[stream] != new[stream]:
            found.append((stream, ShortDiff(old[stream], new[stream])))
    for path in sorted(set(old["files"]) | set(new["files"])):
        a, b = old["files"].get(path), new["files"].get(path)
        if a is None:
            found.append(("file " + path, ["only after new"]))
        elif b is None:
            found.append(("file " + path, ["only after old"]))
        elif a[:3] != b[:3]:
            if a[0] == b[0] == "file" and a[2] != b[2] and \
                    a[3] is not None and b[3] is not None:
                detail = ShortDiff(a[3], b[3])
            else:
                detail = ["old: %s" % (a[:3],), "new: %s" % (b[:3],)]
            if a[0] == b[0] == "file" and a[1] != b[1]:
                detail.append("mode %o against %o" % (a[1], b[1]))
            found.append(("file " + path, detail))
    return found


def WithoutLines(data, patterns):
    """`data` without the lines that match one of `patterns` (bytes)."""
    if not patterns:
        return data
    compiled = [re.compile(p.encode()) for p in patterns]
    kept = [line for line in data.splitlines(keepends=True)
            if not any(c.search(line) for c in compiled)]
    return b"".join(kept)


def Describe(invocation):
    return "[%s] (cd %s && %s)" % (
        invocation["id"], shlex.quote(invocation["cwd"]),
        " ".join(shlex.quote(a) for a in ["tarvenholm"] + invocation["args"]))


def ReplayGroup(job):
    """Replays invocations that share folders, one after another."""
    (store_folder, meta, old_program, new_program, invocations, timeout,
     ignored) = job
    store = Store(store_folder)
    old = Side("old", old_program, store, meta)
    new = Side("new", new_program, store, meta)
    results = []
    made = set()
    scratch = tempfile.mkdtemp(prefix="tarvenholm-compare-out-")
    try:
        for invocation in invocations:
            first = RunOnce(store, meta, invocation, old, scratch, timeout,
                            made)
            second = RunOnce(store, meta, invocation, old, scratch, timeout,
                             made)
            unsteady = Differences(first, second)
            if unsteady:
                results.append(("unsteady", Describe(invocation),
                                [w for w, _ in unsteady]))
                continue
            third = RunOnce(store, meta, invocation, new, scratch, timeout,
                            made)
            third["stdout"] = WithoutLines(third["stdout"], ignored)
            found = Differences(first, third)
            note = ""
            if isinstance(first["status"], str):
                note = first["status"]
            results.append(("differ" if found else "same",
                            Describe(invocation), found, note))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return results, sorted(made)


def Groups(invocations):
    """Invocations joined when their folders overlap; each group in order."""
    parent = list(range(len(invocations)))

    def Find(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    owner = {}
    for index, invocation in enumerate(invocations):
        for root in invocation["roots"]:
            if root["scratch"]:
                first = owner.setdefault(root["path"], index)
                parent[Find(index)] = Find(first)
    for path, index in owner.items():
        probe = os.path.dirname(path)
        while probe != os.path.dirname(probe):
            if probe in owner:
                parent[Find(index)] = Find(owner[probe])
            probe = os.path.dirname(probe)
    groups = {}
    for index, invocation in enumerate(invocations):
        groups.setdefault(Find(index), []).append(invocation)
    return sorted(groups.values(), key=len, reverse=True)


def SafeRoots(invocation, meta):
    """Whether every folder replay would restore is one it may delete."""
    for root in invocation["roots"]:
        path = root["path"]
        if os.path.normpath(path) != path or not root["scratch"]:
            if not root["scratch"] and os.path.exists(path) and \
                    FileSha(path) == root.get("sha"):
                continue
            return False
        if not (IsScratch(path, meta) or Inside(path, meta["generated"])):
            return False
    return True


def Replay(options):
    store = Store(options.store)
    meta = store.Meta()
    old_program = ProgramOf(options.old)
    new_program = ProgramOf(options.new)
    start = time.time()
    chosen, skipped = [], []
    for invocation in store.Invocations():
        if options.only and options.only not in Describe(invocation):
            continue
        if invocation["problems"]:
            skipped.append((Describe(invocation),
                            "; ".join(invocation["problems"])))
        elif invocation["options_unisolated"]:
            skipped.append((Describe(invocation),
                            "options with the user's own settings"))
        elif not SafeRoots(invocation, meta):
            skipped.append((Describe(invocation),
                            "folders that are not the tests' own, or an "
                            "input that has changed since"))
        else:
            chosen.append(invocation)
    groups = Groups(chosen)
    jobs = [(store.folder, meta, old_program, new_program, group,
             options.timeout, options.ignore_new) for group in groups]
    same, differ, unsteady, made = [], [], [], set()
    with concurrent.futures.ProcessPoolExecutor(options.jobs) as pool:
        for results, folders in pool.map(ReplayGroup, jobs):
            made.update(folders)
            for result in results:
                if result[0] == "same":
                    same.append(result)
                elif result[0] == "differ":
                    differ.append(result)
                else:
                    unsteady.append(result)
    for folder in sorted(made, reverse=True):
        try:
            os.rmdir(folder)
        except OSError:
            pass

    lines = ["old: " + old_program, "new: " + new_program, ""]
    for _, what, found, note in sorted(differ):
        lines.append("DIFFERS " + what)
        for name, detail in found:
            lines.append("  %s:" % name)
            lines.extend("    " + d for d in detail)
    if unsteady:
        lines.append("Non-deterministic (the two old runs differ), excluded:")
        lines.extend("  %s: %s" % (what, ", ".join(parts))
                     for _, what, parts in sorted(unsteady))
    if skipped:
        lines.append("Skipped, not replayed: %d" % len(skipped))
        lines.extend("  %s: %s" % s for s in sorted(skipped))
    ended = [r for r in same + differ if r[3]]
    if ended:
        lines.append("Runs that did not end by themselves: %d" % len(ended))
        lines.extend("  %s: %s" % (r[1], r[3]) for r in sorted(ended))
    lines.append("replay took %.0f s with %d processes over %d groups" %
                 (time.time() - start, options.jobs, len(groups)))
    lines.append("%d invocations compared, %d identical, %d differ, "
                 "%d non-deterministic excluded" %
                 (len(same) + len(differ), len(same), len(differ),
                  len(unsteady)))
    report = "\n".join(lines) + "\n"
    sys.stdout.write(report)
    WriteAtomically(os.path.join(store.folder, "report.txt"), report.encode())
    return 1 if differ else 0


def main():
    if sys.argv[1:2] == ["_record-one"]:
        # The stand-in's call; whatever goes wrong, the test's run goes on.
        try:
            store, shell_pid, masks, argv0 = sys.argv[2:6]
            RecordOne(store, shell_pid, masks, argv0, sys.argv[6:])
        except Exception:
            import traceback
            traceback.print_exc()
        return 0
    parser = argparse.ArgumentParser(
        description="Compares the outputs of two tarvenholm programs.")
    commands = parser.add_subparsers(dest="command", required=True)
    record = commands.add_parser("record", help="record the invocations")
    record.add_argument("--build", default=os.path.join(REPO, "build",
                                                        "linux"),
                        help="Linux build whose program tests are recorded")
    record.add_argument("--store", default=DEFAULT_STORE,
                        help="folder of the record (emptied first)")
    record.add_argument("--repo", default=REPO,
                        help="checkout of the examples and fuzz seeds")
    record.add_argument("--tests", type=lambda s: s.split(","), default=None,
                        help="test executables, comma-separated")
    record.add_argument("--jobs", type=int, default=4,
                        help="tests run at once")
    record.add_argument("--no-tests", action="store_true")
    record.add_argument("--no-generated", action="store_true")
    replay = commands.add_parser("replay", help="compare two programs")
    replay.add_argument("--old", required=True,
                        help="the reference program or its build folder")
    replay.add_argument("--new", required=True,
                        help="the program compared with it")
    replay.add_argument("--store", default=DEFAULT_STORE)
    replay.add_argument("--jobs", type=int, default=4,
                        help="processes replaying at once")
    replay.add_argument("--timeout", type=int, default=120,
                        help="seconds a run may take")
    replay.add_argument("--only", help="replay the invocations whose "
                        "description holds this text")
    replay.add_argument("--ignore-new", action="append", default=[],
                        metavar="REGEX",
                        help="leave out the lines of NEW's standard output "
                        "that match REGEX before comparing: what a change "
                        "adds on purpose (repeatable)")
    options = parser.parse_args()
    if options.command == "record":
        Record(options)
        return 0
    return Replay(options)


if __name__ == "__main__":
    sys.exit(main())
