#!/usr/bin/env python3
"""The headless host's file browser and virtual camera commands, run against a
database and a home folder of the test's own."""

import json
import os
import re
import subprocess
import tempfile
import unittest

HOST = os.environ.get("ORVEX_TEST_HOST")


class HostVirtualCameraCommands(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.folder.name, "home")
        self.videos = os.path.join(self.home, "Videos")
        os.makedirs(self.videos)
        for name in ("Clip.MP4", "other clip.ts", "poster.png", ".hidden clip.mov"):
            with open(os.path.join(self.videos, name), "wb") as file:
                file.write(b"abc")
        # No PipeWire session here: the runtime folder is the test's own and empty.
        self.runtime = os.path.join(self.folder.name, "run")
        os.makedirs(self.runtime, mode=0o700)

    def tearDown(self):
        self.folder.cleanup()

    def run_host(self, *commands):
        environment = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                           XDG_DATA_HOME=os.path.join(self.folder.name, "data"),
                           XDG_CACHE_HOME=os.path.join(self.folder.name, "cache"))
        arguments = [HOST, "--orvex-core-db=" + os.path.join(self.folder.name, "w.db")]
        arguments += ["--host-command=" + command for command in commands]
        done = subprocess.run(arguments, capture_output=True, text=True, env=environment, timeout=240)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout + done.stderr

    @staticmethod
    def listings(output):
        return [json.loads(line) for line in output.splitlines() if line.startswith('{"path":')]

    def test_folders_are_listed_searched_and_remembered_as_favourites(self):
        output = self.run_host("browse", "favorite-folder:" + self.videos, "browse:" + self.videos + ":CLIP")
        self.assertIn("browse: code 0", output)
        self.assertIn("favourite folder: code 0", output)
        home, favourite, searched = self.listings(output)
        self.assertEqual(home["path"], self.home)
        self.assertEqual([entry["name"] for entry in home["entries"]], ["Videos"])
        self.assertTrue(home["entries"][0]["folder"])
        self.assertEqual(favourite["favorites"], [self.videos])
        self.assertEqual(favourite["total"], 3)
        # The search folds case; hidden files stay out; kinds follow the extensions.
        self.assertEqual({entry["name"]: entry["kind"] for entry in searched["entries"]},
                         {"Clip.MP4": 2, "other clip.ts": 2})
        self.assertEqual(searched["entries"][0]["bytes"], 3)

        # The favourites are kept with the workspace; a second toggle removes it.
        again = self.listings(self.run_host("browse:" + self.videos, "favorite-folder:" + self.videos))
        self.assertEqual(again[0]["favorites"], [self.videos])
        self.assertEqual(again[1]["favorites"], [])

    def test_a_relative_folder_is_refused(self):
        output = self.run_host("browse:Videos")
        self.assertIn("browse: code 1 (This folder could not be opened. Check access or choose another folder.)",
                      output)
        self.assertEqual(self.listings(output), [])

    def test_the_eight_virtual_cameras_are_listed_and_a_start_without_the_extension_needs_approval(self):
        output = self.run_host("virtual-cameras", "setup:Studio", "virtual-camera-start:1", "virtual-camera-stop:1",
                               "virtual-camera-start:nine")
        names = re.findall(r"^  (\d) (Orvex Virtual Camera(?: \d)?):", output, re.MULTILINE)
        self.assertEqual(names[:8], [("1", "Orvex Virtual Camera")] +
                         [(str(n), "Orvex Virtual Camera " + str(n)) for n in range(2, 9)])
        self.assertIn("start virtual camera: code 4 (Virtual camera needs approval. Allow the Orvex camera extension "
                      "in System Settings, then try again.)", output)
        self.assertIn("stop virtual camera: code 0", output)
        self.assertIn("a virtual camera slot is a number from 1 to 8", output)


if __name__ == "__main__":
    unittest.main()
