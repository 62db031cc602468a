#!/usr/bin/env python3
"""Runs check-layering.py on small trees written to a scratch folder, with
the real table: clean trees pass, and a planted wrong include fails naming
the file, the line and the rule it breaks."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layering.py")


def Check(files):
    """Writes files ({path: text}) to a scratch tree and returns the
    checker's (exit status, standard output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as out:
                out.write(text)
        run = subprocess.run([sys.executable, CHECKER, root],
                             capture_output=True, text=True)
        return run.returncode, run.stdout


CLEAN = {
    "base/error.h": "#include <string>\n",
    "host/host.h": '#include "base/error.h"\n',
    "engine/body_table.cpp": ('#include "engine/body_table.h"\n'
                              '#include "host/host.h"\n'
                              '#include "base/error.h"\n'),
    "engine/body_table_test.cpp": ('#include "engine/body_table.h"\n'
                                   '#include "engine/testing/recording_host.h"\n'
                                   '#include "gtest/gtest.h"\n'),
    "addin/com/exports.cpp": ('#include <windows.h>\n'
                              '#include "tarvenholm.h"\n'
                              '#include "base/version.h"\n'),
    # Not a source of the tree: the walk skips the build folder.
    "build/linux/engine/stray.cpp": '#include "ui/tarvenholm_dlg.h"\n',
}


class CheckLayeringTest(unittest.TestCase):

    def test_clean_tree_passes(self):
        status, output = Check(CLEAN)
        self.assertEqual(status, 0, output)
        self.assertRegex(output, r"^layering: 8 includes in 5 files, all in allowed directions\n$")

    def test_arrows_are_transitive(self):
        status, output = Check({
            # marker/ -> host/ -> base/
            "marker/cov_marker.cpp": '#include "base/error.h"\n',
            # ui/ -> host/ -> base/
            "ui/selection.cpp": '#include "host/host.h"\n#include "base/checked.h"\n',
            # addin/ -> ui/ -> engine/ -> host/
            "addin/application.cpp": '#include "engine/traversal.h"\n#include "host/host.h"\n',
            # e2e/ -> addin/com/ -> host/com/ -> base/win32/
            "e2e/addin_e2e_test.cpp": '#include "base/win32/unique_handle.h"\n',
        })
        self.assertEqual(status, 0, output)

    def test_planted_wrong_includes_fail_with_file_line_and_rule(self):
        tree = dict(CLEAN)
        tree["engine/traversal.cpp"] = ('#include "engine/traversal.h"\n'
                                        '\n'
                                        '#include "ui/tarvenholm_dlg.h"\n')
        tree["host/sim/sim_objects.cpp"] = ('#include "host/sim/sim_objects.h"\n'
                                            '#include "engine/body_table.h"\n')
        status, output = Check(tree)
        self.assertEqual(status, 1, output)
        self.assertEqual(output.splitlines(), [
            'engine/traversal.cpp:3: includes "ui/tarvenholm_dlg.h": folder '
            "'engine' may not use 'ui' (engine may use: base, host)",
            'host/sim/sim_objects.cpp:2: includes "engine/body_table.h": folder '
            "'host/sim' may not use 'engine' (host/sim may use: base, formats, host, mesh)",
        ])

    def test_console_host_uses_the_windows_edge_on_windows_only(self):
        status, output = Check({
            "cli/hosted_addin.h": ('#ifdef _WIN32\n'
                                   '#include "addin/win32/registry_settings_store.h"\n'
                                   '#include "addin/com/module.h"\n'
                                   '#endif\n'),
            "cli/main.cpp": ('#ifndef _WIN32\n'
                             '#include <unistd.h>\n'
                             '#else\n'
                             '#include "base/win32/windows.h"\n'
                             '#endif\n'
                             '#include "addin/win32/registry_settings_store.h"\n'),
        })
        self.assertEqual(status, 1, output)
        self.assertEqual([line.split(" (")[0] for line in output.splitlines()], [
            'cli/hosted_addin.h:3: includes "addin/com/module.h": '
            "folder 'cli' may not use 'addin/com'",
            'cli/main.cpp:6: includes "addin/win32/registry_settings_store.h": '
            "folder 'cli' may use 'addin/win32' only on Windows",
        ])

    def test_study_sits_between_the_shells_and_the_portable_core(self):
        status, output = Check({
            # The shells use the study, and through it the core.
            "cli/measure_command.cpp": ('#include "app/study.h"\n'
                                        '#include "report/report_text.h"\n'),
            "python/module.cpp": ('#include "app/study.h"\n'
                                  '#include "hydrostatics/equilibrium.h"\n'),
            # The study uses every portable folder, the Windows edge of the
            # settings under _WIN32.
            "app/study.cpp": ('#include "addin/application.h"\n'
                              '#include "host/sim/sim_objects.h"\n'
                              '#include "formats/assembly_file.h"\n'
                              '#include "ui/selection.h"\n'
                              '#include "hydrostatics/equilibrium.h"\n'
                              '#include "drawing/body_views.h"\n'
                              '#if defined(_WIN32)\n'
                              '#include "addin/win32/registry_settings_store.h"\n'
                              '#endif\n'),
        })
        self.assertEqual(status, 0, output)

        status, output = Check({
            "app/study.cpp": ('#include "app/study.h"\n'
                              '#include "cli/command_line.h"\n'
                              '#include "python/module.h"\n'
                              '#include "addin/win32/registry_settings_store.h"\n'
                              '#ifdef _WIN32\n'
                              '#include "ui/win32/dialog_window.h"\n'
                              '#endif\n'),
            "hydrostatics/equilibrium.cpp": '#include "app/floating_model.h"\n',
        })
        self.assertEqual(status, 1, output)
        app_may_use = ("app may use: addin, addin/win32 (on Windows), base, "
                       "base/win32 (on Windows), drawing, "
                       "engine, formats, host, host/sim, hydrostatics, marker, mesh, "
                       "report, ui")
        self.assertEqual(output.splitlines(), [
            'app/study.cpp:2: includes "cli/command_line.h": folder '
            "'app' may not use 'cli' (%s)" % app_may_use,
            'app/study.cpp:3: includes "python/module.h": folder '
            "'app' may not use 'python' (%s)" % app_may_use,
            'app/study.cpp:4: includes "addin/win32/registry_settings_store.h": '
            "folder 'app' may use 'addin/win32' only on Windows (the include "
            "sits under #ifdef _WIN32)",
            'app/study.cpp:6: includes "ui/win32/dialog_window.h": folder '
            "'app' may not use 'ui/win32' (%s)" % app_may_use,
            'hydrostatics/equilibrium.cpp:1: includes "app/floating_model.h": '
            "folder 'hydrostatics' may not use 'app' (hydrostatics may use: base, mesh)",
        ])

    def test_tests_use_testing_helpers_and_what_they_may_use(self):
        status, output = Check({
            # The helper hands back host/sim/ objects, so the test may name
            # them, and what host/sim/ may use.
            "ui/selection_test.cpp": ('#include "host/sim/testing/sim_document_builder.h"\n'
                                      '#include "host/sim/sim_objects.h"\n'
                                      '#include "formats/assembly_file.h"\n'),
            "host/sim/testing/sim_document_builder.h": '#include "host/sim/sim_model.h"\n',
        })
        self.assertEqual(status, 0, output)

        status, output = Check({
            # Without the helper, host/sim/ is out of ui/'s reach, tests too.
            "ui/tarvenholm_dlg_test.cpp": '#include "host/sim/sim_objects.h"\n',
            # Only test code includes testing/ helpers.
            "ui/selection.cpp": '#include "host/sim/testing/sim_document_builder.h"\n',
            # A portable folder's tests build on Linux too.
            "ui/options_dlg_test.cpp": '#include "ui/win32/testing/window_driver.h"\n',
        })
        self.assertEqual(status, 1, output)
        self.assertEqual(
            [line.split(": folder ")[0] + ": " + line.split(": folder ")[1].split(" (")[0]
             for line in output.splitlines()],
            ['ui/options_dlg_test.cpp:1: includes "ui/win32/testing/window_driver.h": '
             "'ui' may not use 'ui/win32/testing'",
             'ui/selection.cpp:1: includes "host/sim/testing/sim_document_builder.h": '
             "'ui' may not use 'host/sim/testing'",
             'ui/tarvenholm_dlg_test.cpp:1: includes "host/sim/sim_objects.h": '
             "'ui' may not use 'host/sim'"])

    def test_folders_outside_the_table_are_errors(self):
        status, output = Check({
            "engine/traversal.cpp": '#include "geometry/plane.h"\n#include "tarvenholm.h"\n',
            "geometry/plane.cpp": '#include "base/error.h"\n',
        })
        self.assertEqual(status, 1, output)
        self.assertEqual(output.splitlines(), [
            'engine/traversal.cpp:1: includes "geometry/plane.h": folder '
            "'geometry' is not in the layering table of scripts/check-layering.py",
            'engine/traversal.cpp:2: includes "tarvenholm.h": folder '
            "'engine' may not use 'addin/com' (engine may use: base, host)",
            "geometry/plane.cpp:1: folder 'geometry' is not in the layering "
            "table of scripts/check-layering.py",
        ])


if __name__ == "__main__":
    unittest.main()
