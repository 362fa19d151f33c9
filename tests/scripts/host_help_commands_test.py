#!/usr/bin/env python3
"""The headless host's offline help commands: a search prints the number of matches and
the best articles, a read prints an article's first page."""

import re
import subprocess
import sys
import unittest

from host_workspace import HOST, HostWorkspaceTest


class HostHelpCommands(HostWorkspaceTest):
    def test_a_search_lists_the_best_articles_and_a_read_prints_the_first_page(self):
        output = self.run_host("help:scene zoom", "help-read:features/scene-zoom.md", "help:",
                               "help-read:features/no-such-page.md")
        totals = re.findall(r"^total (\d+)$", output, re.MULTILINE)
        self.assertEqual(len(totals), 2, output)
        self.assertGreater(int(totals[0]), 0)
        self.assertEqual(totals[1], "732")
        articles = re.findall(r"^  (\S+\.md)  (.+)$", output, re.MULTILINE)
        # Eight a search at most; the unfiltered listing starts with the three top-level pages.
        self.assertEqual(len(articles), 16, output)
        self.assertIn("features/scene-zoom.md", [article_id for article_id, _ in articles[:8]])
        self.assertEqual([article_id for article_id, _ in articles[8:11]],
                         ["getting-started.md", "menus-and-navigation.md", "keyboard-shortcuts.md"])
        # The page is printed once the read's registry is gone, before the next command.
        read = output.split("command help-read\n", 1)[1]
        page = read.split("destroy command registry: code 0\n", 1)[1].split("command help", 1)[0]
        self.assertTrue(page.strip(), output)
        self.assertIn('result code 1, message "Choose a valid target and options for this workspace command."',
                      output)

    def test_help_lists_the_help_commands(self):
        done = subprocess.run([HOST, "--help"], capture_output=True, text=True, timeout=60)
        for entry in ("help:QUERY:", "help-read:ID:"):
            self.assertIn(entry, done.stderr)


if __name__ == "__main__":
    if not HOST:
        sys.exit("ORVEX_TEST_HOST is not set")
    unittest.main()
