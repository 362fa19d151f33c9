#!/usr/bin/env python3
"""scripts/run answers --help and refuses a bad host command within a second on a tree
that was never built, from the same command table the host is built from."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ.get("ORVEX_TEST_SOURCE_DIR")
HOST = os.environ.get("ORVEX_TEST_HOST")


class RunBeforeBuild(unittest.TestCase):
    def setUp(self):
        # A copy of what scripts/run reads, with no build folder and nothing to build with.
        self.tree = tempfile.TemporaryDirectory()
        for part in ("scripts/run", "host/commands.tsv"):
            os.makedirs(os.path.join(self.tree.name, os.path.dirname(part)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, part), os.path.join(self.tree.name, part))

    def tearDown(self):
        self.tree.cleanup()

    def run_script(self, *arguments):
        started = time.monotonic()
        done = subprocess.run(["/bin/bash", os.path.join(self.tree.name, "scripts", "run"), *arguments],
                              capture_output=True, text=True, timeout=30)
        elapsed = time.monotonic() - started
        self.assertLess(elapsed, 1.0, "scripts/run answered without building")
        self.assertFalse(os.path.exists(os.path.join(self.tree.name, "build")))
        return done

    def test_help_lists_the_commands_the_host_knows_by_area(self):
        done = self.run_script("--help")
        self.assertEqual(done.returncode, 0, done.stderr)
        listed = re.findall(r"^    ([a-z][a-z0-9-]*)", done.stdout, re.M)
        host = subprocess.run([HOST, "--help"], capture_output=True, text=True, timeout=30)
        known = re.findall(r"^    ([a-z][a-z0-9-]*)", host.stderr, re.M)
        self.assertEqual(listed, known, "scripts/run and the host read one table")
        for area in ("workspace:", "scenes and sources:", "settings and layouts:", "outputs:"):
            self.assertIn("\n  " + area + "\n", done.stdout)
        for command in ("record:PATH:SECONDS", "stream:URL:SECONDS", "screenshot:PATH", "demo:FOLDER"):
            self.assertIn("    " + command + ": ", done.stdout)

    def test_bad_host_arguments_are_named(self):
        cases = [
            (["--", "--host-command=bogus"], "unknown host command: bogus"),
            (["--", "--host-command=record:only-a-path"], "host command record takes record:PATH:SECONDS"),
            (["--", "--host-command=quiescence:extra"], "host command quiescence takes quiescence"),
            (["--", "--orvex-restart-parent-pid=abc"], 'a positive decimal number), not "abc"'),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                done = self.run_script(*arguments)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)


if __name__ == "__main__":
    unittest.main()
