#!/usr/bin/env python3
"""The headless host's missing-files command against a real workspace: a fresh
collection refers to no file, so the list is empty; without a collection the list is
still read."""

import unittest

from host_workspace import HostWorkspaceTest


class HostMissingFiles(HostWorkspaceTest):
    def test_a_new_collection_misses_no_file(self):
        done = self.run_host("setup", "create-scene:Interview", "add-source:Interview:Solid:Backdrop", "missing-files")
        self.assertIn("add source: code 0", done)
        self.assertIn("missing files: code 0", done)
        self.assertIn("  missing files 0", done)
        self.assertNotIn("  missing \"", done)

    def test_the_command_takes_no_argument(self):
        done = self.launch("missing-files:extra")
        self.assertNotEqual(done.returncode, 0)
        self.assertNotIn("missing files: code", done.stdout)


if __name__ == "__main__":
    unittest.main()
