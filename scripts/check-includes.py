#!/usr/bin/env python3
"""Compiles every test source of the project on its own, as a plain build does.

The checking build compiles with precompiled headers and the test sources a few at a time as one
unit; both hand a file headers it never included, so a test that forgot an include still builds
there and stops a contributor's plain `cmake` build (no precompiled headers with gcc, one file a
unit). This takes the checking build's own compile commands, splits each unit into its files and
has the compiler parse each file alone (no code is generated). The only header set precompiled
here is the test framework's, which every test includes itself; the Qt and standard headers are
parsed as each file includes them.

Usage: check-includes.py <build folder> [jobs]
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def plain_arguments(arguments):
    """The command without its output, its input, the precompiled header and the sanitizers."""
    kept = []
    skip = 0
    for index, argument in enumerate(arguments):
        if skip:
            skip -= 1
            continue
        if argument in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = 1
            continue
        if argument == "-Xclang" and index + 1 < len(arguments):
            following = arguments[index + 1]
            if following in ("-include-pch", "-include"):
                skip = 3  # -Xclang -include-pch -Xclang <file>
                continue
            if following == "-fno-pch-timestamp":
                skip = 1
                continue
        if argument in ("-Winvalid-pch", "-MD", "-MMD") or argument.startswith(("-fsanitize", "-fno-sanitize")):
            continue
        kept.append(argument)
    return kept[:1] + ["-fsyntax-only", "-w"] + kept[1:]


def unit_members(unit):
    with open(unit, encoding="utf-8") as text:
        return re.findall(r'^#include "([^"]+)"', text.read(), re.MULTILINE)


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as text:
        commands = json.load(text)
    checks = {}
    for entry in commands:
        source = entry["file"]
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        if os.path.basename(os.path.dirname(source)) == "Unity":
            files = unit_members(source)
        elif source.startswith(build + os.sep) or os.sep + "tests" + os.sep not in source:
            continue  # generated (moc, resources) or not a test
        else:
            files = [source]
        for file in files:
            checks.setdefault(file, (entry["directory"], tuple(plain_arguments(arguments))))

    scratch = tempfile.mkdtemp(prefix="check-includes.")
    framework = os.path.join(scratch, "framework.h")
    with open(framework, "w", encoding="utf-8") as text:
        text.write("#include <gtest/gtest.h>\n#include <gmock/gmock.h>\n")
    # One precompiled framework header for each set of flags (a header is used only with its own).
    flag_sets = sorted({value for value in checks.values()})
    headers = {}

    def precompile(index):
        directory, arguments = flag_sets[index]
        output = os.path.join(scratch, f"framework{index}.pch")
        command = [a for a in arguments if a != "-fsyntax-only"] + ["-x", "c++-header", framework, "-o", output]
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return flag_sets[index], output if run.returncode == 0 else None

    def check(item):
        file, (directory, arguments) = item
        pch = headers.get((directory, arguments))
        command = list(arguments) + (["-include-pch", pch] if pch else []) + [file]
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return file, run.returncode, run.stderr

    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        headers = dict(pool.map(precompile, range(len(flag_sets))))
        for file, code, errors in pool.map(check, sorted(checks.items())):
            if code != 0:
                failed.append(file)
                print(f"check-includes: {file} does not compile on its own:", file=sys.stderr)
                print("\n".join(errors.splitlines()[:20]), file=sys.stderr)
    subprocess.run(["rm", "-rf", scratch])
    print(f"check-includes: {len(checks) - len(failed)} of {len(checks)} test sources compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
