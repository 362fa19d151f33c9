#!/usr/bin/env python3
"""The headless host's transition and studio mode commands against a real workspace:
saved transitions with their stored durations, the default, a board rule, a scene's own
transition, an Auto Switcher, studio mode on and off, and the program and preview scenes."""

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

    def test_a_scene_takes_its_own_transition_and_a_switcher_its_scenes(self):
        output = self.run_host("setup", "add-transition:fade:Soft:800", "create-scene:Intro", "create-scene:Outro",
                               "scene-transition:Intro:Soft:1200", "scene-transition:Intro:Nope",
                               "scene-transition:Intro:-", "add-switcher:Show:Intro:Outro",
                               "add-switcher:Twice:Intro:Intro", "add-switcher:Lost:Nowhere")
        soft = re.search(r'transition (trn_\S+) "Soft"', output).group(1)
        self.assertIn('scene "Intro" transition ' + soft + " 1200 ms", output)
        self.assertIn("scene transition: no saved transition of the active collection has that id or name", output)
        self.assertIn('scene "Intro" transition (none)', output)
        self.assertRegex(output, r'switcher asw\S+ "Show", 2 items')
        self.assertEqual(len(re.findall(r"\d\. scene scn_\S+ for 5000 ms", output)), 2, output)
        # Two items on one scene are refused, and nothing is stored.
        self.assertRegex(output, r"add switcher: code [1-9]")
        self.assertNotIn('"Twice"', output)
        self.assertIn("add switcher: no scene of the active collection has that id or name", output)


if __name__ == "__main__":
    unittest.main()
