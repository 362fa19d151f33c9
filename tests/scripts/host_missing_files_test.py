#!/usr/bin/env python3
"""The headless host's missing-files command against a real workspace: a fresh
collection refers to no file, so the list is empty; without a collection the list is
still read."""

import os
import subprocess
import tempfile
import unittest

HOST = os.environ.get("ORVEX_TEST_HOST")


class HostMissingFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.database = os.path.join(self.folder.name, "w.db")

    def tearDown(self):
        self.folder.cleanup()

    def run_host(self, *commands):
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder.name, "data"),
                           HOME=self.folder.name)
        arguments = [HOST, "--orvex-core-db=" + self.database]
        arguments += ["--host-command=" + command for command in commands]
        done = subprocess.run(arguments, capture_output=True, text=True, env=environment, timeout=240)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout

    def test_a_new_collection_misses_no_file(self):
        done = self.run_host("setup", "create-scene:Interview", "add-source:Interview:Solid:Backdrop", "missing-files")
        self.assertIn("add source: code 0", done)
        self.assertIn("missing files: code 0", done)
        self.assertIn("  missing files 0", done)
        self.assertNotIn("  missing \"", done)

    def test_the_command_takes_no_argument(self):
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder.name, "data"),
                           HOME=self.folder.name)
        done = subprocess.run([HOST, "--orvex-core-db=" + self.database, "--host-command=missing-files:extra"],
                              capture_output=True, text=True, env=environment, timeout=240)
        self.assertNotEqual(done.returncode, 0)
        self.assertNotIn("missing files: code", done.stdout)


if __name__ == "__main__":
    unittest.main()
