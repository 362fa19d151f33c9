#!/usr/bin/env python3
"""The headless host's commands: first-run setup, the active ids, a second collection,
the workspace archive, undo and redo, kept across runs on one database; and command
lines it refuses before it creates a runtime."""

import os
import re
import subprocess
import sys
import unittest

from host_workspace import HOST, HostWorkspaceTest


class HostCommands(HostWorkspaceTest):
    @staticmethod
    def active_ids(output):
        return re.findall(r"active collection (\S+), active layout (\S+)", output)

    def test_a_workspace_set_up_once_is_kept_and_its_history_is_stepped(self):
        archive = os.path.join(self.folder.name, "a:b.archive")
        first = self.launch("setup:Studio", "export-workspace:" + archive, "create-collection:Second",
                              "undo", "redo", "import-workspace:" + archive, "active-ids")
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        for line in ("setup: code 0", "export workspace: code 0", "create collection: code 0", "undo: code 0",
                     "redo: code 0", "import workspace: code 0"):
            self.assertIn(line, first.stdout)
        ids = self.active_ids(first.stdout)
        self.assertEqual(len(ids), 3)
        self.assertNotEqual(ids[0], ids[1])
        # The imported archive was written while the first collection was active.
        self.assertEqual(ids[2], ids[0])

        second = self.launch("setup", "workspace")
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        self.assertIn("setup: code 1 (This collection request is no longer available.", second.stdout)
        self.assertEqual(self.active_ids(second.stdout), [ids[0]])
        collection, layout = ids[0]
        self.assertIn(f'collection {collection} "Studio" (active)', second.stdout)
        self.assertIn(f'layout {layout} "Main" 1920x1080 at 30/1 in {collection} (active)', second.stdout)
        self.assertRegex(second.stdout, r'scene scn_\S+ "[^"]+" type \d+ in ' + collection)

    def test_a_collection_is_chosen_by_name(self):
        done = self.launch("setup:First", "create-collection:Second", "use-collection:First",
                             "use-collection:Nobody")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        ids = self.active_ids(done.stdout)
        self.assertEqual(len(ids), 3)
        self.assertEqual(ids[2], ids[0])
        self.assertIn("use collection: no collection has that name", done.stdout)

    def test_bad_commands_are_refused_before_the_runtime_is_created(self):
        for command, message in (("frobnicate", "unknown host command: frobnicate"),
                                 ("create-collection", "host command create-collection takes create-collection:NAME"),
                                 ("undo:now", "host command undo takes undo")):
            with self.subTest(command=command):
                done = self.launch(command)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)
                self.assertNotIn("create: code", done.stdout)

    def test_help_lists_every_command_with_its_arguments(self):
        done = subprocess.run([HOST, "--help"], capture_output=True, text=True, timeout=60)
        for entry in ("setup[:NAME]:", "create-collection:NAME:", "export-workspace:PATH:", "import-workspace:PATH:",
                      "undo:", "redo:", "active-ids:", "workspace:", "use-collection:NAME:"):
            self.assertIn(entry, done.stderr)


if __name__ == "__main__":
    if not HOST:
        sys.exit("ORVEX_TEST_HOST is not set")
    unittest.main()
