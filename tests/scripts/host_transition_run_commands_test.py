#!/usr/bin/env python3
"""The headless host takes scenes to air as a new user would: a fade in studio mode
finished by the completion worker, a scene taken to program by name, the T-bar, and
the automatic switcher's status."""

import re
import unittest

from host_workspace import HostWorkspaceTest


class HostTransitionRunCommands(HostWorkspaceTest):
    def test_a_fade_ends_with_the_state_change_and_the_new_program_scene(self):
        output = self.run_host("setup", "create-scene:Two", "studio-on", "preview:Two", "fade:500", "workspace")
        fade = output[output.index("command fade"):]
        self.assertIn("fade: code 0", fade)
        self.assertIn("event 3 (committed state changed)", fade[:fade.index("transition done")])
        self.assertRegex(fade, r"transition done, program Two, preview Scene")

    def test_to_scene_and_the_t_bar(self):
        output = self.run_host("setup", "create-scene:Two", "to-scene:Two:cut", "studio-on", "preview:Scene",
                               "tbar:0.4", "tbar-cancel", "tbar:0.6", "tbar-release", "to-scene:Nowhere")
        self.assertRegex(output, r"to scene: code 0\n(.*\n)*?  transition done, program Two")
        self.assertIn("t-bar: code 0", output)
        self.assertIn("t-bar cancel: code 0", output)
        self.assertRegex(output, r"t-bar release: code 0\n(.*\n)*?  transition done, program Scene, preview Two")
        self.assertRegex(output, r"to scene: code 4")

    def test_the_switcher_reports_its_idle_status(self):
        output = self.run_host("setup", "switcher-status", "switcher-start:none", "switcher-stop")
        self.assertIn('"state":0,"running":false', output)
        self.assertRegex(output, r"switcher start: code 4")
        self.assertIn("switcher stop: code 0", output)


if __name__ == "__main__":
    unittest.main()
