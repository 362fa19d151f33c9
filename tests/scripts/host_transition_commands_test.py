#!/usr/bin/env python3
"""The headless host's transition and studio mode commands against a real workspace:
saved transitions with their stored durations, the default, a board rule, studio mode
on and off, and the program and preview scenes."""

import os
import re
import subprocess
import unittest

from host_workspace import HostWorkspaceTest
FFMPEG = os.environ.get("ORVEX_TEST_FFMPEG", "ffmpeg")


class HostTransitionCommands(HostWorkspaceTest):
    def test_saved_transitions_keep_their_limits_and_the_board_takes_a_rule(self):
        stinger = os.path.join(self.folder.name, "sting: intro.mp4")
        subprocess.run([FFMPEG, "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=size=160x90:rate=10:duration=0.5", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                        stinger], check=True, timeout=120)
        output = self.run_host("setup", "add-transition:fade:Soft:800", "add-transition:fade:Long:90000",
                               "add-transition:cut:Snap:700", "add-transition:stinger:Sting:" + stinger,
                               "add-transition:fade:SOFT:400", "add-transition:wobble:Odd",
                               "add-transition:fade:Bad:fast", "default-transition:Soft",
                               "default-transition:Nothing", "create-scene:Intro", "board-rule:*:Intro:Sting:1200",
                               "board-rule:*:Nowhere:Sting")
        self.assertRegex(output, r'transition trn_\S+ "Soft" fade 800 ms')
        self.assertRegex(output, r'transition trn_\S+ "Long" fade 60000 ms')
        self.assertRegex(output, r'transition trn_\S+ "Snap" cut 0 ms')
        self.assertRegex(output, r'transition trn_\S+ "Sting" stinger')
        # The same name and kind in another case is refused.
        self.assertNotRegex(output, r'"SOFT" fade')
        self.assertIn("add transition: the kind is one of cut", output)
        self.assertIn("add transition: the duration must be a whole number of milliseconds", output)
        self.assertIn("default transition: code 0", output)
        self.assertIn("default transition: no saved transition of the active collection has that id or name", output)
        self.assertIn("board rule: code 0", output)
        self.assertIn("board rule: no scene of the active collection has that id or name", output)

    def test_studio_mode_chooses_the_preview_and_program_scenes(self):
        output = self.run_host("setup", "create-scene:Intro", "studio-on", "preview:Intro", "program:Intro",
                               "studio-off", "preview:Intro")
        states = re.findall(r"studio mode (on|off), program (\S+), preview (\S+)", output)
        self.assertEqual(len(states), 5, output)
        on, previewed, programmed, off, direct = states
        self.assertEqual(on[0], "on")
        intro = previewed[2]
        self.assertNotEqual(previewed[1], intro)
        self.assertEqual(programmed[1], intro)
        self.assertEqual(off[0], "off")
        # Without studio mode a preview goes straight to program.
        self.assertEqual(direct[0], "off")
        self.assertEqual(direct[1], intro)
        self.assertNotIn("preview: code 8", output)


if __name__ == "__main__":
    unittest.main()
