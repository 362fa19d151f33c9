"""The start-up the headless host command tests share: a host run against a database
and a data folder of the test's own, so no run reads or writes the user's workspace."""

import os
import subprocess
import tempfile
import unittest

HOST = os.environ.get("ORVEX_TEST_HOST")


class HostWorkspaceTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.database = os.path.join(self.folder.name, "w.db")

    def tearDown(self):
        self.folder.cleanup()

    def launch(self, *commands):
        """Runs the host once with these commands and returns the finished process."""
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder.name, "data"),
                           HOME=self.folder.name)
        arguments = [HOST, "--orvex-core-db=" + self.database]
        arguments += ["--host-command=" + command for command in commands]
        return subprocess.run(arguments, capture_output=True, text=True, env=environment, timeout=240)

    def run_host(self, *commands):
        """Runs the host once, fails the test unless it exits 0, and returns its output."""
        done = self.launch(*commands)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout
