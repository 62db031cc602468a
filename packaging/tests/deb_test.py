#!/usr/bin/env python3
"""Tests of the Debian packages, each on a fresh scratch root.

    deb_test.py TEST --package DEB --examples DIR [--step-package DEB]
                [--python-package DEB --python PYTHON]

deb_install        the package unpacks into a scratch root with every file in
                   its place, and the unpacked program runs: --version, and
                   measure on each installed example. Its description names
                   the commands, it holds nothing of OpenCASCADE, recommends
                   tarvenholm-step, and, without it, names that package when
                   given a STEP file.
deb_step           tarvenholm-step holds the STEP module alone, depends on
                   the console's package and on OpenCASCADE, and, unpacked
                   beside the console's, lets the program read STEP files.
deb_lintian        lintian --pedantic, info tags shown, reports nothing on
                   any package.
deb_help_coverage  every option that a --help text lists is in the man page
                   and among what the bash completion offers in that place.
deb_python         python3-tarvenholm unpacks beside the console's package,
                   depends on it, on Python and on numpy, and the unpacked
                   module imports in PYTHON and measures an installed
                   example, leaving the settings store alone.
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
COMMANDS = ["measure", "float", "options", "hydrostatics", "stability"]


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def field(package, name):
    return run(["dpkg-deb", "-f", package, name], check=True).stdout.strip()


def unpack(package, root):
    run(["dpkg-deb", "-x", package, root], check=True)


def files_of(package):
    """The regular files and links a package holds, without the leading
    "./"."""
    out = run(["dpkg-deb", "-c", package], check=True).stdout
    return sorted(line.split(None, 5)[5].split(" -> ")[0][2:]
                  for line in out.splitlines() if not line.startswith("d"))


def measure_step(root):
    """Runs the unpacked program on a file that is not STEP inside: the
    STEP reader's complaint, or the loader's when it finds no reader."""
    part = os.path.join(root, "part.step")
    with open(part, "w") as f:
        f.write("not a STEP file\n")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"))
    return run([os.path.join(root, "usr/bin/tarvenholm"), "measure", part], env=env)


def test_install(package, examples, root, failures):
    version = field(package, "Version")
    depends = field(package, "Depends")
    if "libc6" not in depends:
        failures.append("Depends lacks the C library, shlibdeps did not run: %r" % depends)
    if "libocct" in depends:
        failures.append("tarvenholm depends on OpenCASCADE: %r" % depends)
    recommends = field(package, "Recommends")
    if recommends != "tarvenholm-step (= %s)" % version:
        failures.append("tarvenholm recommends %r, not tarvenholm-step of its version"
                        % recommends)
    description = field(package, "Description")
    for command in COMMANDS + ["STEP"]:
        if command != "options" and command not in description:
            failures.append("tarvenholm's description does not name " + command)
    modules = [f for f in files_of(package) if f.endswith("tarvenholm-step.so")]
    if modules:
        failures.append("tarvenholm holds the STEP module: %s" % modules)
    expected = [
        "usr/bin/tarvenholm",
        "usr/share/man/man1/tarvenholm.1.gz",
        "usr/share/bash-completion/completions/tarvenholm",
        "usr/share/doc/tarvenholm/copyright",
        "usr/share/doc/tarvenholm/changelog.gz",
        "usr/share/doc/tarvenholm/README.md.gz",
        "usr/share/tarvenholm/assembly.schema.json",
        "usr/share/tarvenholm/loading.schema.json",
    ] + ["usr/share/tarvenholm/%s.schema.json" % c
         for c in ("measure", "float", "hydrostatics", "stability")
    ] + ["usr/share/doc/tarvenholm/examples/" + os.path.relpath(os.path.join(d, n), examples)
         for d, _, names in sorted(os.walk(examples)) for n in sorted(names)]
    for path in expected:
        if not os.path.isfile(os.path.join(root, path)):
            failures.append("the package lacks /" + path)
    program = os.path.join(root, "usr/bin/tarvenholm")
    if not os.access(program, os.X_OK):
        failures.append("/usr/bin/tarvenholm is not executable")
        return
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"))
    out = run([program, "--version"], env=env)
    if out.returncode != 0 or version not in out.stdout:
        failures.append("tarvenholm --version: exit %d, %r, expected the version %s"
                        % (out.returncode, out.stdout, version))
    installed = os.path.join(root, "usr/share/doc/tarvenholm/examples")
    for name in sorted(os.listdir(installed)):
        if not name.endswith(".json"):
            continue
        out = run([program, "measure", os.path.join(installed, name)], env=env)
        lines = out.stdout.split("\n")
        if out.returncode != 0 or len(lines) != 16 or lines[-1] != "":
            failures.append("tarvenholm measure %s: exit %d, stderr %r, output %r"
                            % (name, out.returncode, out.stderr, out.stdout))
    out = measure_step(root)
    head = ("tarvenholm: %s: cannot read STEP files: they are read by the package "
            "tarvenholm-step, which is not installed" % os.path.join(root, "part.step"))
    tail = "; install it with 'sudo apt install tarvenholm-step'.\n"
    if (out.returncode != 1 or not out.stderr.startswith(head)
            or not out.stderr.endswith(tail)):
        failures.append("tarvenholm measure part.step without tarvenholm-step: exit %d, %r"
                        % (out.returncode, out.stderr))
    if os.path.exists(os.path.join(root, "config")):
        failures.append("tarvenholm measure wrote the settings store")


def test_step(package, step_package, root, failures):
    version = field(package, "Version")
    depends = field(step_package, "Depends")
    for needed in ("tarvenholm (= %s)" % version, "libocct-data-exchange", "libc6"):
        if needed not in depends:
            failures.append("tarvenholm-step's Depends lacks %s: %r" % (needed, depends))
    files = files_of(step_package)
    modules = [f for f in files if not f.startswith("usr/share/doc/tarvenholm-step/")]
    if (len(modules) != 1 or not re.fullmatch(r"usr/lib/[\w-]+/tarvenholm/tarvenholm-step\.so",
                                               modules[0])):
        failures.append("tarvenholm-step holds %s, not the STEP module in "
                        "/usr/lib/<multiarch>/tarvenholm alone" % modules)
    for doc in ("copyright", "changelog.gz"):
        if "usr/share/doc/tarvenholm-step/" + doc not in files:
            failures.append("tarvenholm-step lacks its " + doc)
    unpack(step_package, root)
    out = measure_step(root)
    expected = "tarvenholm: %s: it is not a STEP file.\n" % os.path.join(root, "part.step")
    if out.returncode != 1 or out.stderr != expected:
        failures.append("tarvenholm measure part.step with tarvenholm-step: exit %d, %r"
                        % (out.returncode, out.stderr))


def test_python(package, python_package, python, root, failures):
    depends = field(python_package, "Depends")
    version = field(package, "Version")
    for needed in ("tarvenholm (= %s)" % version, "python3-numpy", "libc6"):
        if needed not in depends:
            failures.append("python3-tarvenholm's Depends lacks %s: %r" % (needed, depends))
    if "libocct" in depends:
        failures.append("python3-tarvenholm depends on OpenCASCADE: %r" % depends)
    recommends = field(python_package, "Recommends")
    if recommends != "tarvenholm-step (= %s)" % version:
        failures.append("python3-tarvenholm recommends %r, not tarvenholm-step of its "
                        "version" % recommends)
    unpack(python_package, root)
    folder = os.path.join(root, "usr/lib/python3/dist-packages")
    for path in ("tarvenholm/__init__.py", "tarvenholm/_results.py"):
        if not os.path.isfile(os.path.join(folder, path)):
            failures.append("python3-tarvenholm lacks /usr/lib/python3/dist-packages/" + path)
    if not os.path.isfile(os.path.join(root, "usr/share/doc/python3-tarvenholm/copyright")):
        failures.append("python3-tarvenholm lacks its copyright file")
    example = os.path.join(root, "usr/share/doc/tarvenholm/examples/catamaran.json")
    script = ("import sys, tarvenholm; "
              "assert tarvenholm.__file__.startswith(sys.argv[1]), tarvenholm.__file__; "
              "print(tarvenholm.load(sys.argv[2]).measure().mass_kg)")
    env = dict(os.environ, PYTHONPATH=folder, XDG_CONFIG_HOME=os.path.join(root, "config"))
    out = run([python, "-c", script, folder, example], env=env, cwd=root)
    if out.returncode != 0 or out.stdout.strip() != "716.0":
        failures.append("the installed module: exit %d, stdout %r, stderr %r"
                        % (out.returncode, out.stdout, out.stderr))
    if os.path.exists(os.path.join(root, "config")):
        failures.append("the installed module wrote the settings store")


def test_lintian(packages, failures):
    # Overridden tags are justified where the package's override file says.
    out = run(["lintian", "--pedantic", "--display-info", "--tag-display-limit", "0",
               "--fail-on", "error,warning,info,pedantic"] + packages)
    print(out.stdout + out.stderr)
    tags = [line for line in out.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    if out.returncode != 0 or tags:
        failures.append("lintian --pedantic: exit %d, %s" % (out.returncode, tags))


def options_in(text):
    """The options a help text names; its examples, which show other
    commands' options too, aside."""
    text = re.sub(r"^Examples:\n(?:.+\n?)*", "", text, flags=re.MULTILINE)
    return sorted(set(OPTION.findall(text)))


def offered(completion, words):
    """What the completion offers for the last of `words` (being typed)."""
    script = (
        'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
        "_tarvenholm; printf '%s\\n' \"${COMPREPLY[@]}\"")
    out = run(["bash", "-c", script, "bash", completion] + words, check=True)
    return set(out.stdout.split())


def test_help_coverage(root, failures):
    program = os.path.join(root, "usr/bin/tarvenholm")
    completion = os.path.join(root, "usr/share/bash-completion/completions/tarvenholm")
    with gzip.open(os.path.join(root, "usr/share/man/man1/tarvenholm.1.gz"), "rt") as f:
        man = re.sub(r"\\f[BIRP]", "", f.read()).replace("\\-", "-").replace("\\e", "\\")
    man_options = set(OPTION.findall(man))
    for command in [None] + COMMANDS:
        argv = [program] + ([command] if command else [])
        out = run(argv + ["--help"])
        if out.returncode != 0 or not out.stdout.strip():
            failures.append("%s --help: exit %d" % (" ".join(argv), out.returncode))
            continue
        listed = options_in(out.stdout)
        if "--help" not in listed:
            failures.append("%s --help lists no options: %r" % (" ".join(argv), out.stdout))
        offers = offered(completion, ["tarvenholm"] + ([command] if command else []) + ["-"])
        where = "tarvenholm" + (" " + command if command else "")
        for option in listed:
            if option not in man_options:
                failures.append("the man page lacks %s of %s" % (option, where))
            if option.startswith("--") and option not in offers:
                failures.append("the completion does not offer %s after %r" % (option, where))
        if command is None:
            for name in COMMANDS:
                if name not in out.stdout:
                    failures.append("tarvenholm --help does not list the command " + name)
                if name not in offered(completion, ["tarvenholm", ""]):
                    failures.append("the completion does not offer the command " + name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=["deb_install", "deb_step", "deb_lintian",
                                         "deb_help_coverage", "deb_python"])
    parser.add_argument("--package", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--step-package")
    parser.add_argument("--python-package")
    parser.add_argument("--python")
    args = parser.parse_args()
    failures = []
    root = tempfile.mkdtemp(prefix="tarvenholm-deb-")
    try:
        if args.test == "deb_lintian":
            packages = [args.package, args.step_package, args.python_package]
            test_lintian([p for p in packages if p], failures)
        else:
            unpack(args.package, root)
            if args.test == "deb_install":
                test_install(args.package, args.examples, root, failures)
            elif args.test == "deb_step":
                test_step(args.package, args.step_package, root, failures)
            elif args.test == "deb_help_coverage":
                test_help_coverage(root, failures)
            else:
                test_python(args.package, args.python_package, args.python, root,
                            failures)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
