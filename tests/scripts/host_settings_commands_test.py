#!/usr/bin/env python3
"""The headless host's settings, layout and output commands against a real workspace:
what one run sets, creates and adds is there in the next run; a restart-bound save is
held back; the public page, shortcuts and guides read the same workspace."""

import re
import unittest

from host_workspace import HostWorkspaceTest


class HostSettingsCommands(HostWorkspaceTest):
    def test_a_setting_a_layout_and_an_output_are_kept_across_runs(self):
        first = self.run_host("setup", "set-setting:audio.mixer.horizontalLayout:true",
                              "create-layout:Vertical:1080x1920", "add-output:recording:Archive", "workspace")
        for line in ("set setting: code 0", "create layout: code 0", "add output: code 0"):
            self.assertIn(line, first)
        profile = re.search(r"output profile (\S+)", first)
        self.assertIsNotNone(profile, first)

        second = self.run_host("settings:audio.mixer.horizontal", "output-profiles", "workspace")
        self.assertIn("audio.mixer.horizontalLayout = true", second)
        self.assertRegex(second, r'layout \S+ "Vertical" 1080x1920 at 30/1')
        self.assertIn(f'output {profile.group(1)} "Archive" recording, fed by Main', second)
        self.assertIn("destinations: " + profile.group(1), second)

    def test_kinds_sizes_and_values_that_do_not_fit_are_refused(self):
        output = self.run_host("setup", "set-setting:audio.mixer.horizontalLayout:maybe",
                               "set-setting:memory.fixedLimitGigabytes:1025", "create-layout:Odd:1000x1000",
                               "add-output:fax:Nope", "set-setting:no.such.key:1", "settings:memory.fixedLimit")
        self.assertIn("memory.fixedLimitGigabytes = 5", output)
        self.assertRegex(output, r"set setting: code 1")
        self.assertNotIn("create layout: code 0", output)
        self.assertNotIn("add output: code", output)

    def test_a_restart_bound_save_is_held_back_and_the_readers_answer(self):
        output = self.run_host("setup", "save-setting:shell.systemTray.enabled:false",
                               "settings:shell.systemTray.enabled", "describe-settings:=audio.mixer.horizontallayout",
                               "shortcut:Ctrl+1", "guides")
        self.assertIn("disposition 1 (restart required, not saved)", output)
        self.assertIn("shell.systemTray.enabled = true", output)
        self.assertIn('"total":1,"nextOffset":1}', output)
        self.assertIn("one binding", output)
        self.assertIn("action-safe off #99F59E0B", output)


if __name__ == "__main__":
    unittest.main()
