#!/usr/bin/env python3
"""The headless host's transcribe command: the staged Fast model is imported and a
spoken sentence comes back as the cues of a subtitle document; a file that is missing
is refused with the export's own status."""

import os
import re
import subprocess
import sys
import unittest

from host_workspace import HOST, HostWorkspaceTest


class HostTranscribeCommand(HostWorkspaceTest):
    def test_a_spoken_sentence_comes_back_as_cues(self):
        talk = os.path.join(self.folder.name, "talk.wav")
        subprocess.run(["espeak-ng", "-v", "en-us+klatt", "-s", "160", "-w", talk,
                        "this is a test of speech recognition"], check=True, timeout=60)
        output = self.run_host("transcribe:" + talk)
        self.assertIn("import the Fast model: code 0", output)
        cues = re.findall(r"^  (\d+)-(\d+) ms  (.+)$", output, re.MULTILINE)
        self.assertTrue(cues, output)
        heard = " ".join(text for _, _, text in cues).split()
        expected = "this is a test of speech recognition".split()
        # At most a fifth of the words may be wrong.
        self.assertGreaterEqual(len(set(heard) & set(expected)), len(expected) - 1, output)
        self.assertLess(int(cues[0][0]), int(cues[0][1]))

    def test_a_missing_file_fails_the_run(self):
        done = self.launch("transcribe:" + os.path.join(self.folder.name, "absent.wav"))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"transcribe .*absent\.wav: code 1")


if __name__ == "__main__":
    if not HOST:
        sys.exit("ORVEX_TEST_HOST is not set")
    unittest.main()
