#!/usr/bin/env python3
"""The demo scripts/run runs by default, through the exported interface only: a set-up
workspace at 1920 by 1080 and 60 fps, the scene "Demo" on program, its picture and a
5 s recording beside the database; a second run on the same database finds the scene
and records again."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

from host_media import grey_levels, probe, video_stream

HOST = os.environ.get("ORVEX_TEST_HOST")


class HostDemo(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.database = os.path.join(self.folder.name, "orvex-core.db")

    def tearDown(self):
        self.folder.cleanup()

    def run_host(self, *commands):
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder.name, "data"),
                           HOME=self.folder.name)
        done = subprocess.run([HOST, "--orvex-core-db=" + self.database,
                               *["--host-command=" + command for command in commands]],
                              capture_output=True, text=True, env=environment, timeout=240, cwd=self.folder.name)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout

    def check_recording(self, output, movie):
        session = re.search(r"session host-recording stopped, frames (\d+), duration ([0-9.]+) s", output)
        self.assertIsNotNone(session, output)
        facts = probe(movie, "-count_frames")
        video = video_stream(facts)
        self.assertEqual(video["codec_name"], "h264")
        self.assertEqual((video["width"], video["height"]), (1920, 1080))
        self.assertEqual(video["r_frame_rate"], "60/1")
        frames = int(video["nb_read_frames"])
        self.assertEqual(int(session.group(1)), frames, "the printed frame count is the file's")
        self.assertLessEqual(frames, 302, output)
        shortfall = re.search(r"note: (\d+) of the (\d+) frames its length holds", output)
        duration = float(facts["format"]["duration"])
        if shortfall is None:
            self.assertGreaterEqual(frames, 298, output)
            self.assertAlmostEqual(duration, 5.0, delta=0.1)
            self.assertAlmostEqual(float(session.group(2)), 5.0, delta=0.1)
        else:
            # A live recording drops the frames a busy machine cannot encode in time;
            # the host says how many it got of how many.
            self.assertEqual(int(shortfall.group(1)), frames)
            # Its stop lands late on a machine that busy, never early.
            self.assertGreaterEqual(duration, 4.95)
            self.assertLess(duration, 5.5)
            self.assertAlmostEqual(int(shortfall.group(2)), 300, delta=30)
            print(f"the machine did not keep up: {frames} of 300 frames", file=sys.stderr)

    def test_the_demo_composes_records_and_finds_its_scene_again(self):
        picture = os.path.join(self.folder.name, "orvex-demo.png")
        movie = os.path.join(self.folder.name, "orvex-demo.mp4")
        first = self.run_host("demo:" + self.folder.name)
        for step in ("demo: setup: code 0", "demo: layout at 1920x1080, 60 fps: code 0",
                     'demo: create scene "Demo": code 0', 'demo: program scene "Demo": code 0', "screenshot: code 0",
                     "start recording: code 0", "stop recording: code 0"):
            self.assertIn(step, first)
        self.check_recording(first, movie)

        still = video_stream(probe(picture))
        self.assertEqual((still["codec_name"], still["width"], still["height"]), ("png", 1920, 1080))
        levels = grey_levels(picture)
        # The gradient spreads over many levels; the clock's white text is far above
        # its brightest blue.
        self.assertGreater(len(set(levels)), 32)
        self.assertGreaterEqual(max(levels), 230)
        written = os.stat(movie).st_mtime_ns

        second = self.run_host("demo:" + self.folder.name, "workspace")
        self.assertIn('demo: scene "Demo" is there', second)
        self.assertNotIn("create scene", second)
        self.assertIn("demo: the workspace is set up", second)
        self.assertEqual(len(re.findall(r'scene \S+ "Demo"', second)), 1, second)
        self.assertGreater(os.stat(movie).st_mtime_ns, written, "the demo replaces its own recording")
        self.check_recording(second, movie)


if __name__ == "__main__":
    unittest.main()
