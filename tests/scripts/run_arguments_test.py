#!/usr/bin/env python3
"""scripts/run names a bad argument and exits with 2 before it builds anything."""

import os
import stat
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("ORVEX_TEST_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN = os.path.join(SOURCE, "scripts", "run")


class RunArguments(unittest.TestCase):
    def setUp(self):
        # Stand-ins for the build tools: any call leaves a mark, so a run that got as
        # far as building is caught.
        self.tools = tempfile.TemporaryDirectory()
        self.mark = os.path.join(self.tools.name, "built")
        for tool in ("cmake", "ninja", "bash"):
            path = os.path.join(self.tools.name, tool)
            with open(path, "w", encoding="utf-8") as script:
                script.write(f"#!/bin/sh\necho {tool} >> '{self.mark}'\nexit 1\n")
            os.chmod(path, stat.S_IRWXU)

    def tearDown(self):
        self.tools.cleanup()

    def run_script(self, *arguments):
        environment = dict(os.environ, PATH=self.tools.name + os.pathsep + os.environ.get("PATH", ""))
        return subprocess.run(["/bin/bash", RUN, *arguments], capture_output=True, text=True, env=environment)

    def test_bad_arguments_are_named_and_nothing_is_built(self):
        cases = [
            (["--bogus"], "unknown argument: --bogus"),
            (["--db"], "--db needs a path"),
            (["--db="], "--db needs a path"),
            (["--", "--frob"], "unknown host argument after --: --frob"),
            (["--", "--host-command=quiescence", "stray"], "unknown host argument after --: stray"),
            (["--", "--host-command="], "unknown host argument after --: --host-command="),
            (["--", "--orvex-core-db=/tmp/x"], "give the database with --db PATH"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                done = self.run_script(*arguments)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertIn("usage: scripts/run", done.stderr)
                self.assertFalse(os.path.exists(self.mark), "scripts/run started to build")

    def test_good_arguments_go_on_to_the_build(self):
        done = self.run_script("--db", os.path.join(self.tools.name, "w.db"), "--", "--host-command=quiescence")
        self.assertEqual(done.returncode, 1)
        self.assertIn("the build failed", done.stderr)
        self.assertTrue(os.path.exists(self.mark))


if __name__ == "__main__":
    unittest.main()
