#!/usr/bin/env python3
"""The host's output commands against real peers: a stream over SRT into an ffmpeg
listener on loopback, the outputs' dependency and session views, and the refusals that
end a run with exit status 1 and lose nothing (a refused workspace names the report the
runtime wrote)."""

import os
import re
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from host_media import probe

HOST = os.environ.get("ORVEX_TEST_HOST")


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe_socket:
        probe_socket.bind(("127.0.0.1", 0))
        return probe_socket.getsockname()[1]


class HostOutputCommands(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.database = os.path.join(self.folder.name, "w.db")

    def tearDown(self):
        self.folder.cleanup()

    def launch(self, *commands):
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder.name, "data"),
                           HOME=self.folder.name)
        return subprocess.run([HOST, "--orvex-core-db=" + self.database,
                               *["--host-command=" + command for command in commands]],
                              capture_output=True, text=True, env=environment, timeout=240, cwd=self.folder.name)

    def test_a_stream_reaches_an_srt_listener_and_the_views_answer(self):
        port = free_udp_port()
        received = os.path.join(self.folder.name, "received.ts")
        listener = subprocess.Popen(["ffmpeg", "-v", "error", "-y", "-i", f"srt://127.0.0.1:{port}?mode=listener",
                                     "-c", "copy", "-f", "mpegts", received],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            time.sleep(1.0)  # the listener binds its port before the caller dials
            done = self.launch("setup", "outputs", f"stream:srt://127.0.0.1:{port}?mode=caller:3", "outputs")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("FFmpeg usable", done.stdout)
            self.assertIn("FFmpeg srt protocol usable", done.stdout)
            self.assertIn("start stream: code 0", done.stdout)
            self.assertRegex(done.stdout, r"session host-stream stopped, frames [1-9]\d*, duration 3\.\d+ s")
            self.assertIn("to srt://127.0.0.1", done.stdout)
            self.assertIn("0 output session(s)", done.stdout.split("command stream")[1])
            try:
                listener.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(listener.pid, signal.SIGINT)
                listener.wait(timeout=10)
        finally:
            if listener.poll() is None:
                os.kill(listener.pid, signal.SIGKILL)
                listener.wait()
        video = [stream for stream in probe(received, "-count_frames")["streams"] if stream["codec_type"] == "video"]
        self.assertEqual(len(video), 1)
        self.assertGreater(int(video[0]["nb_read_frames"]), 0)

    def test_a_refused_command_ends_the_run_and_loses_nothing(self):
        blocker = os.path.join(self.folder.name, "blocker")
        with open(blocker, "w", encoding="utf-8") as file:
            file.write("a file where the recording's folder would be")
        kept = os.path.join(self.folder.name, "kept.mp4")
        with open(kept, "wb") as file:
            file.write(b"not to be replaced")
        cases = [
            # A folder that does not exist and cannot be made: the export's refusal.
            (f"record:{blocker}/missing/take.mp4:1", "start recording: code 1 (Recording output folder could not"),
            # An existing file is not replaced by a plain recording.
            (f"record:{kept}:1", "start recording: code"),
            ("record:take.mp4:0", "record: SECONDS is a whole number from 1 to 86400"),
            ("screenshot:shot.gif", "screenshot: the file name ends in .png"),
            ("stream:http://127.0.0.1/live:1", "stream: the URL starts with rtmp://, rtmps:// or srt://"),
        ]
        for command, refusal in cases:
            with self.subTest(command=command):
                done = self.launch("setup", command, "workspace")
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(refusal, done.stdout + done.stderr)
                self.assertIn(f"host command {command.split(':')[0]} failed (code ", done.stderr)
                self.assertNotIn("command workspace", done.stdout, "the commands after a failure are not run")
                self.assertIn("drain: completed", done.stdout, "the runtime still closes cleanly")
        self.assertTrue(os.path.isfile(blocker))
        self.assertEqual(os.listdir(self.folder.name).count("take.mp4"), 0)
        with open(kept, "rb") as file:
            self.assertEqual(file.read(), b"not to be replaced")

    def test_a_refused_workspace_names_the_report_that_says_why(self):
        with open(self.database, "w", encoding="utf-8") as file:
            file.write("a text file, not a workspace")
        done = self.launch("workspace")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"create: code [1-9]")
        report = re.search(r"^diagnostic report: (\S+)$", done.stderr, re.M)
        self.assertIsNotNone(report, done.stderr)
        self.assertTrue(os.path.isfile(report.group(1)))
        self.assertIn("file is not a database", done.stderr)
        with open(self.database, encoding="utf-8") as file:
            self.assertEqual(file.read(), "a text file, not a workspace")


if __name__ == "__main__":
    unittest.main()
