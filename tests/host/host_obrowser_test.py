#!/usr/bin/env python3
"""The host's built-in browser command: the first job opens the browser and prints its
state with its tab, the answer cut to 400 characters; a refused operation prints its
code and message."""

import os
import re
import subprocess
import tempfile
import unittest

HOST = os.environ.get("ORVEX_TEST_HOST")


class HostOBrowser(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.database = os.path.join(self.folder.name, "w.db")

    def tearDown(self):
        self.folder.cleanup()

    def launch(self, *commands):
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder.name, "data"),
                           XDG_CONFIG_HOME=os.path.join(self.folder.name, "config"), HOME=self.folder.name)
        return subprocess.run([HOST, "--orvex-core-db=" + self.database,
                               *["--host-command=" + command for command in commands]],
                              capture_output=True, text=True, env=environment, timeout=240, cwd=self.folder.name)

    def test_the_first_job_opens_the_browser_with_one_tab(self):
        done = self.launch("setup", "obrowser:100")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        job = re.search(r"job \d+: state 3, code 0\n(.*)\n", done.stdout)
        self.assertIsNotNone(job, done.stdout)
        answer = job.group(1).strip()
        self.assertTrue(answer.startswith('{"viewportWidth":1280,"viewportHeight":720,'), answer)
        self.assertTrue(answer.endswith("..."), answer)
        self.assertEqual(len(answer), 400 + 3)
        self.assertEqual(len(re.findall(r'"captureKey":"browser-tab_', answer)), 1, answer)

    def test_an_argument_text_that_is_no_object_is_refused(self):
        done = self.launch("obrowser:1:[]")
        self.assertIn("state 3, code 1 (The browser action could not be applied.", done.stdout)


if __name__ == "__main__":
    unittest.main()
