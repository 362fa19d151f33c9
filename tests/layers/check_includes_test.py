#!/usr/bin/env python3
"""Feeds scripts/check-includes small trees and checks what it answers."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("ORVEX_TEST_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(SOURCE, "scripts", "check-includes")

# Files every tree holds, so that includes have something to name.
BASE_FILES = {
    "foundation/core/Result.h": "#pragma once\n",
    "foundation/text/Text.h": '#pragma once\n#include "foundation/core/Result.h"\n',
    "runtime/core/Model.h": '#pragma once\n#include "foundation/text/Text.h"\n',
    "runtime/av/Frame.h": '#pragma once\n#include "runtime/core/Model.h"\n',
    "runtime/graphics/Compositor.h": '#pragma once\n#include "runtime/av/Frame.h"\n',
    "runtime/media/Output.h": '#pragma once\n#include "runtime/graphics/Compositor.h"\n',
    "runtime/session/Session.h": '#pragma once\n#include "runtime/media/Output.h"\n',
    "runtime/abi/include/orvex/runtime/types.h": "#pragma once\n",
    "runtime/abi/include/orvex/runtime/lifecycle.h": '#pragma once\n#include "orvex/runtime/types.h"\n',
    "runtime/abi/Exports.cpp": '#include "orvex/runtime/lifecycle.h"\n#include "runtime/session/Session.h"\n',
    "platform-linux/gpu/Device.h": '#pragma once\n#include "foundation/core/Result.h"\n',
    "platform-linux/audio/Stream.h": "#pragma once\n",
    "host/Main.cpp": '#include "orvex/runtime/lifecycle.h"\n',
    "tests/core/support/Fixture.h": '#pragma once\n#include "runtime/session/Session.h"\n',
    "tests/core/model_test.cpp": '#include "support/Fixture.h"\n',
    "camera/include/orvex/camera/camera.h": '#pragma once\n#include "orvex/runtime/types.h"\n',
    "camera/Camera.cpp": '#include "orvex/camera/camera.h"\n#include "foundation/core/Result.h"\n',
}


def run_on(extra):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**BASE_FILES, **extra}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckIncludes(unittest.TestCase):
    def test_a_tree_that_follows_the_layers_passes(self):
        code, errors = run_on({
            # Commented-out lines and system headers are not includes of ours.
            "runtime/core/Other.cpp": '// #include "runtime/session/Session.h"\n#include <vector>\n'
                                      '#include "runtime/core/Model.h"\n',
            "runtime/graphics/Gpu.cpp": '#include "platform-linux/gpu/Device.h"\n',
        })
        self.assertEqual(code, 0, errors)

    def test_each_wrong_way_include_fails_and_is_named(self):
        cases = {
            "foundation/text/Bad.cpp": '#include "runtime/core/Model.h"\n',
            "runtime/core/Bad.cpp": '#include "runtime/session/Session.h"\n',
            "runtime/av/Bad.cpp": '#include "runtime/graphics/Compositor.h"\n',
            "runtime/core/Bad2.cpp": '#include "runtime/graphics/Compositor.h"\n',
            "runtime/graphics/Bad.cpp": '#include "runtime/media/Output.h"\n',
            "runtime/session/Bad.cpp": '#include "runtime/abi/include/orvex/runtime/types.h"\n',
            "runtime/session/Bad2.cpp": '#include "orvex/runtime/types.h"\n',
            "host/Bad.cpp": '#include "runtime/session/Session.h"\n',
            "camera/include/orvex/camera/bad.h": '#include "foundation/core/Result.h"\n',
            "camera/Bad.cpp": '#include "runtime/core/Model.h"\n',
            "automation/src/Bad.cpp": '#include "runtime/session/Session.h"\n',
            "automation/include/orvex/automation/bad.h": '#include "foundation/core/Result.h"\n',
            "platform-linux/gpu/Bad.cpp": '#include "platform-linux/audio/Stream.h"\n',
            "runtime/abi/include/orvex/runtime/bad.h": '#include "foundation/core/Result.h"\n',
        }
        for path, text in cases.items():
            with self.subTest(path=path):
                code, errors = run_on({path: "\n" + text})
                self.assertEqual(code, 1, errors)
                self.assertIn(path + ":2:", errors)
                self.assertIn("may not include", errors)

    def test_a_folder_without_a_row_and_a_missing_file_fail(self):
        code, errors = run_on({"unmapped/Rules.cpp": '#include "foundation/core/Result.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn("unmapped/Rules.cpp: no row for this folder", errors)
        code, errors = run_on({"runtime/core/Lost.cpp": '#include "runtime/core/Gone.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn("names no file", errors)


if __name__ == "__main__":
    unittest.main()
