#!/usr/bin/env python3
"""The headless host's scene and source edit commands against a real workspace: a
scene and its source kept across runs, item visibility and notes, the edit round trip
with one state change per committed edit, and names that match nothing."""

import re
import subprocess
import unittest

from host_workspace import HOST, HostWorkspaceTest


class HostEditCommands(HostWorkspaceTest):
    @staticmethod
    def counts(output):
        return [(int(sources), int(items))
                for sources, items in re.findall(r"sources (\d+), scene items (\d+)", output)]

    def test_a_scene_and_its_source_are_kept_across_runs(self):
        first = self.run_host("setup", "workspace", "create-scene:Interview",
                              "add-source:Interview:Solid:Backdrop", "workspace")
        for line in ("create scene: code 0", "add source: code 0"):
            self.assertIn(line, first)
        before, after = self.counts(first)
        self.assertEqual(after, (before[0] + 1, before[1] + 1))
        scene = re.search(r'scene (scn_\S+) "Interview" type 0', first)
        self.assertIsNotNone(scene, first)

        second = self.run_host("workspace", "hide-item:Interview:Backdrop", "show-item:" + scene.group(1) + ":Backdrop",
                               "note:Interview:Cue the guest: then roll", "move-item:Interview:Backdrop:100:-50.5",
                               "move-item:Interview:Backdrop:1,5:0", "add-filter:Backdrop:orvex_opacity",
                               "add-filter:Backdrop:orvex_audio_gain", "set-source-setting:Backdrop:label:On: air",
                               "rename-scene:Interview:Panel",
                               "workspace")
        self.assertIn(f'scene {scene.group(1)} "Interview" type 0', second)
        self.assertEqual(self.counts(second)[0], after)
        for line in ("hide item: code 0", "show item: code 0", "note: code 0", "move item: code 0",
                     "rename scene: code 0", "move item: X and Y must be numbers", "set source setting: code 0"):
            self.assertIn(line, second)
        # The last argument keeps its colons.
        self.assertIn('note "Cue the guest: then roll"', second)
        # A new solid is drawn at the layout's size, and moving keeps it.
        self.assertIn("item at 100.000000, -50.500000, drawn 1920.000000 by 1080.000000", second)
        self.assertIn(f'scene {scene.group(1)} "Panel" type 0', second)
        self.assertIn("add filter: code 0", second)
        # An audio filter cannot go on a picture source.
        self.assertIn("add filter: code 1 (The selected channel cannot own audio filters.)", second)
        filters = [int(count) for count in re.findall(r"filters (\d+)", second)]
        self.assertEqual(filters[1], filters[0] + 1)

        third = self.run_host("delete-scene:Panel", "workspace")
        self.assertIn("delete scene: code 0", third)
        self.assertNotIn(scene.group(1), third.split("delete scene: code 0")[1])

    def test_the_round_trip_raises_one_state_change_per_committed_edit(self):
        self.run_host("setup")
        done = self.run_host("edit-round-trip")
        for line in ("round trip create: code 0", "round trip rename: code 0"):
            self.assertIn(line, done)
        self.assertEqual(done.count("round trip undo: code 0"), 2)
        self.assertIn("round trip state changes: create 1, rename 1, in all 4", done)
        listings = done.split("round trip rename")
        self.assertIn('"Round trip"', listings[0])
        self.assertNotIn('"Round trip', listings[1])

    def test_unknown_names_and_types_are_reported(self):
        done = self.run_host("setup", "create-scene:Interview", "add-source:Interview:solid:Backdrop",
                             "add-source:Nowhere:Solid:Backdrop", "hide-item:Interview:Nobody",
                             "rename-scene:Nowhere:Other", "set-source-setting:Nobody:label:x")
        self.assertIn("add source: code 4 (Core source type was not found in the approved source catalog.)", done)
        self.assertIn("add source: no scene of the active collection has that id or name", done)
        self.assertIn("hide item: that scene does not show that source", done)
        self.assertIn("rename scene: no scene of the active collection has that id or name", done)
        self.assertIn("set source setting: no source has that id or name", done)

    def test_help_lists_the_edit_commands(self):
        done = subprocess.run([HOST, "--help"], capture_output=True, text=True, timeout=60)
        for entry in ("create-scene:NAME:", "rename-scene:SCENE:NAME:", "delete-scene:SCENE:",
                      "add-source:SCENE:TYPE:NAME:", "show-item:SCENE:SOURCE:", "move-item:SCENE:SOURCE:X:Y:", "add-filter:SOURCE:KIND:", "hide-item:SCENE:SOURCE:",
                      "note:SCENE:TEXT:", "edit-round-trip:", "set-source-setting:SOURCE:KEY:TEXT:"):
            self.assertIn(entry, done.stderr)


if __name__ == "__main__":
    unittest.main()
