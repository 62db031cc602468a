#!/usr/bin/env python3
"""Runs check-format.sh on small trees written to a scratch folder, with the
repository's .clang-format: formatted trees pass, and a planted unformatted
file fails, named."""

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(SCRIPTS, "check-format.sh")
STYLE = os.path.join(os.path.dirname(SCRIPTS), ".clang-format")

FORMATTED = {
    "base/error.h": ("#ifndef TARVENHOLM_BASE_ERROR_H_\n"
                     "#define TARVENHOLM_BASE_ERROR_H_\n"
                     "\n"
                     "namespace tarvenholm {\n"
                     "\n"
                     "int Twice(int value);\n"
                     "\n"
                     "}  // namespace tarvenholm\n"
                     "\n"
                     "#endif  // TARVENHOLM_BASE_ERROR_H_\n"),
    "base/error.cpp": ('#include "base/error.h"\n'
                       "\n"
                       "namespace tarvenholm {\n"
                       "\n"
                       "int Twice(int value) { return 2 * value; }\n"
                       "\n"
                       "}  // namespace tarvenholm\n"),
}

# What clang-format would put on one line, and indent by two.
UNFORMATTED = ("namespace tarvenholm {\n"
               "int Thrice(int value)\n"
               "{\n"
               "    return 3*value;\n"
               "}\n"
               "}\n")


def Write(root, files):
    shutil.copy(STYLE, os.path.join(root, ".clang-format"))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)


def Run(root):
    run = subprocess.run([CHECKER, root], capture_output=True, text=True)
    return run.returncode, run.stdout, run.stderr


def Git(root, *args):
    subprocess.run(["git", "-C", root, *args], check=True, capture_output=True)


class CheckFormatTest(unittest.TestCase):

    def test_formatted_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            Write(root, FORMATTED)
            status, out, err = Run(root)
        self.assertEqual(status, 0, out + err)
        self.assertEqual(out, "format: 2 files, all as clang-format-14 leaves them\n")

    def test_planted_unformatted_files_fail_named(self):
        tree = dict(FORMATTED)
        tree["hydrostatics/thrice.cpp"] = UNFORMATTED
        tree["ui/thrice.h"] = UNFORMATTED
        # Not sources of the tree: the walk skips build output and hidden
        # folders, and checks only C++ files.
        tree["build/linux/generated/stray.cpp"] = UNFORMATTED
        tree[".cache/stray.h"] = UNFORMATTED
        tree["scripts/thrice.py"] = UNFORMATTED
        with tempfile.TemporaryDirectory() as root:
            Write(root, tree)
            status, out, err = Run(root)
        self.assertEqual(status, 1, out + err)
        self.assertEqual(out.splitlines(), [
            "hydrostatics/thrice.cpp: differs from what clang-format-14 makes of it",
            "ui/thrice.h: differs from what clang-format-14 makes of it",
        ])
        self.assertEqual(
            err, "format: 2 of 4 files differ; run clang-format-14 -i on them\n")

    def test_in_a_git_checkout_the_tracked_files_are_checked(self):
        with tempfile.TemporaryDirectory() as root:
            Write(root, FORMATTED)
            Write(root, {"engine/tracked.cpp": UNFORMATTED,
                         "engine/untracked.cpp": UNFORMATTED})
            Git(root, "init", "-q")
            Git(root, "add", ".clang-format", "base", "engine/tracked.cpp")
            # Tracked but deleted in the working tree: nothing to check.
            Write(root, {"engine/deleted.cpp": FORMATTED["base/error.cpp"]})
            Git(root, "add", "engine/deleted.cpp")
            os.remove(os.path.join(root, "engine/deleted.cpp"))
            status, out, err = Run(root)
        self.assertEqual(status, 1, out + err)
        self.assertEqual(out, "engine/tracked.cpp: differs from what "
                              "clang-format-14 makes of it\n")
        self.assertEqual(
            err, "format: 1 of 3 files differ; run clang-format-14 -i on them\n")

    def test_a_tree_without_its_style_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            Write(root, FORMATTED)
            os.remove(os.path.join(root, ".clang-format"))
            status, out, err = Run(root)
        self.assertEqual(status, 2, out + err)
        self.assertEqual(err, "check-format.sh: %s has no .clang-format\n" % root)


if __name__ == "__main__":
    unittest.main()
