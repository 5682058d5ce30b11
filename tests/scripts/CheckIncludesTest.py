#!/usr/bin/env python3
"""scripts/check-includes.py on a small fixture tree: a source that builds only because its
target's forced (precompiled) header supplied a header is refused, and a passing source is
parsed again only when its text, its flags or a header it reads changed, or when a header of
the same name appears where the compiler looks before the one it read.

Usage: CheckIncludesTest.py <C++ compiler> [unittest arguments]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "..", "scripts", "check-includes.py")
COMPILER = "c++"


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-includes-test.")
        self.addCleanup(shutil.rmtree, self.root)
        self.source = os.path.join(self.root, "src")
        self.build = os.path.join(self.root, "build")
        shutil.copytree(os.path.join(HERE, "fixture"), self.source)
        for folder, _, names in os.walk(self.source):
            for name in names:
                self.age(os.path.join(folder, name))
            self.age(folder)
        os.makedirs(self.build)

    def source_file(self, name):
        return os.path.join(self.source, "tests", name)

    def write_commands(self, unit, alone, extra_flags=None, first_flags=()):
        """The sources of one unit and some alone, each compiled with the forced header a
        precompiled header would be (extra_flags: more flags for a source alone; first_flags:
        flags before the others, for every source)."""
        extra_flags = extra_flags or {}
        forced = os.path.join(self.source, "project", "Everything.h")
        unit_file = os.path.join(self.build, "CMakeFiles", "fixture.dir", "Unity", "unity_0_cxx.cxx")
        os.makedirs(os.path.dirname(unit_file), exist_ok=True)
        with open(unit_file, "w", encoding="utf-8") as text:
            text.writelines(f'#include "{self.source_file(name)}"\n' for name in unit)

        def entry(file, output):
            flags = list(first_flags) + ["-std=c++20", "-Wall", f"-I{self.source}", "-include", forced] + extra_flags.get(file, [])
            command = [COMPILER] + flags + ["-o", output, "-c", file]
            return {"directory": self.build, "command": " ".join(command), "file": file}

        commands = [entry(unit_file, "unit0.o")] + [entry(self.source_file(name), name + ".o") for name in alone]
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as text:
            json.dump(commands, text)

    def check(self):
        run = subprocess.run([sys.executable, CHECKER, self.build, "2"], capture_output=True, text=True)
        summary = re.search(r"(\d+) of (\d+) test sources .*\((\d+) unchanged", run.stdout)
        self.assertIsNotNone(summary, run.stdout + run.stderr)
        refused = sorted(os.path.basename(f) for f in re.findall(r"check-includes: (\S+) does not", run.stderr))
        passed, total, unchanged = (int(n) for n in summary.groups())
        self.assertEqual(run.returncode, 1 if refused else 0, run.stderr)
        self.assertEqual(total - passed, len(refused))
        return refused, unchanged

    def edit(self, path, old, new):
        with open(path, encoding="utf-8") as text:
            content = text.read()
        with open(path, "w", encoding="utf-8") as text:
            text.write(content.replace(old, new))
        self.age(path)

    def add(self, path, text):
        """A new file, written a while ago, in a folder that may be new too (as may the folders
        above it, whose listings changed with it)."""
        changed = os.path.dirname(path)
        while not os.path.isdir(os.path.dirname(changed)):
            changed = os.path.dirname(changed)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as written:
            written.write(text)
        self.age(path)
        folder = os.path.dirname(path)
        while True:
            self.age(folder)
            if folder == os.path.dirname(changed):
                break
            folder = os.path.dirname(folder)

    @staticmethod
    def age(path):
        # Written a while before the check: a file changed during a check is not recorded.
        past = os.stat(path).st_mtime - 10
        os.utime(path, (past, past))

    def test_a_source_has_only_what_it_includes(self):
        self.write_commands(["TallyTest.cpp", "MapWithoutItsHeader.cpp"], ["MockWithGtestOnly.cpp", "MockedTally.cpp"])
        self.assertEqual(self.check(), (["MapWithoutItsHeader.cpp", "MockWithGtestOnly.cpp"], 0))

    def test_a_passing_source_is_checked_again_when_what_it_reads_changes(self):
        # Sources without the test framework: quick to parse again and again.
        self.write_commands(["Summary.cpp", "Ledger.cpp", "MapWithoutItsHeader.cpp"], [])
        refused = ["MapWithoutItsHeader.cpp"]
        self.assertEqual(self.check(), (refused, 0))
        # The two that passed are skipped; the refused one is never recorded.
        self.assertEqual(self.check(), (refused, 2))

        # A header all three read changes: the two are parsed again, and now refused too.
        tally = os.path.join(self.source, "project", "Tally.h")
        self.edit(tally, "Count = 0", "Total = 0")
        self.assertEqual(self.check(), (["Ledger.cpp", "MapWithoutItsHeader.cpp", "Summary.cpp"], 0))
        self.edit(tally, "Total = 0", "Count = 0")
        self.assertEqual(self.check(), (refused, 0))

        # A source's own text, or its flags, changed: that source alone is parsed again.
        self.edit(self.source_file("Summary.cpp"), "> 0", "!= 0")
        self.assertEqual(self.check(), (refused, 1))
        # (Compiled alone now instead of in the unit: the same flags.)
        self.write_commands(["Summary.cpp", "MapWithoutItsHeader.cpp"], ["Ledger.cpp"])
        self.assertEqual(self.check(), (refused, 2))
        self.write_commands(["Summary.cpp", "MapWithoutItsHeader.cpp"], ["Ledger.cpp"],
                            {self.source_file("Ledger.cpp"): ["-DLEDGER"]})
        self.assertEqual(self.check(), (refused, 1))

        # The mended source passes and is skipped from then on.
        self.edit(self.source_file("MapWithoutItsHeader.cpp"), '#include "project/Tally.h"',
                  '#include "project/Tally.h"\n\n#include <map>')
        self.assertEqual(self.check(), ([], 2))
        self.assertEqual(self.check(), ([], 3))

    def test_a_header_of_the_same_name_found_first_has_the_source_checked_again(self):
        # Summary.cpp reads project/Tally.h below the source root. An earlier folder (given with
        # -iquote, searched first for quoted includes) and the source's own folder (a quoted
        # include looks there before any other) can each come to hold a project/Tally.h.
        earlier = os.path.join(self.root, "earlier")
        os.makedirs(earlier)
        self.age(earlier)
        self.write_commands([], ["Summary.cpp"], first_flags=["-iquote", earlier])
        shadow = "#pragma once\nstruct Tally\n{\n    int Total = 0;\n};\n"
        for folder in (earlier, os.path.join(self.source, "tests")):
            with self.subTest(folder=folder):
                self.assertEqual(self.check(), ([], 0))
                self.assertEqual(self.check(), ([], 1))
                # Control: a header of another name there changes nothing.
                self.add(os.path.join(folder, "project", "Other.h"), "#pragma once\n")
                self.assertEqual(self.check(), ([], 1))
                # The same name: the source now reads it and is refused, as a plain build refuses it.
                shadowing = os.path.join(folder, "project", "Tally.h")
                self.add(shadowing, shadow)
                self.assertEqual(self.check(), (["Summary.cpp"], 0))
                self.assertEqual(self.check(), (["Summary.cpp"], 0))
                os.remove(shadowing)
                self.age(os.path.dirname(shadowing))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        COMPILER = sys.argv.pop(1)
    unittest.main()
