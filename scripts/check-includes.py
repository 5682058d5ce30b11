#!/usr/bin/env python3
"""Compiles every test source of the project on its own, as a plain build does.

The checking build compiles with precompiled headers and the test sources a few at a time as one
unit; both hand a file headers it never included, so a test that forgot an include still builds
there and stops a contributor's plain `cmake` build (no precompiled headers with gcc, one file a
unit). This takes the checking build's own compile commands, splits each unit into its files and
has the compiler parse each file alone with the flags and include paths of its target, and with
nothing else: no precompiled or forced header, so a file has only what it includes itself.

A file whose check passed is not parsed again while its compile command, the content of every
file the compiler read for it (the source and each header, as its dependency list named them) and
the places it would have looked for them are unchanged: a header of the same name that appears in
another search folder (one given to the compiler, one it has built in, or the folder of a file read,
where a quoted include looks first) could be found before the one read, so which of those names
exist is part of the record. The record of passing checks is kept in the build folder
(check-includes.cache). A file that fails is never recorded, and a build folder without the record
checks every file.

Usage: check-includes.py <build folder> [jobs]
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor, as_completed

CACHE_NAME = "check-includes.cache"
CACHE_FORMAT = 2
SEARCH_FLAGS = ("-I", "-iquote", "-isystem", "-idirafter", "--include-directory=")


def plain_arguments(arguments, source):
    """The command without its output, its input, dependency output, forced and precompiled
    headers and the sanitizers (a plain build has none of them), parsing only."""
    kept = []
    skip = 0
    for index, argument in enumerate(arguments):
        if skip:
            skip -= 1
            continue
        if argument in ("-o", "-c", "-MF", "-MT", "-MQ", "-include", "-include-pch"):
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
        if argument.startswith(("-include", "-fsanitize", "-fno-sanitize")) or argument in (
                "-Winvalid-pch", "-MD", "-MMD", "-fsyntax-only", source):
            continue
        kept.append(argument)
    return kept[:1] + ["-fsyntax-only"] + kept[1:]


def unit_members(unit):
    with open(unit, encoding="utf-8") as text:
        return re.findall(r'^#include "([^"]+)"', text.read(), re.MULTILINE)


def test_sources(build, commands):
    """Each test source with the directory and plain arguments it is checked with."""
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
        plain = tuple(plain_arguments(arguments, source))
        for file in files:
            checks.setdefault(file, (entry["directory"], plain))
    return checks


def error_lines(errors):
    """Each error with its source line and mark (the warnings of the target's flags left out)."""
    lines = errors.splitlines()
    shown = []
    for index, line in enumerate(lines):
        if " error: " in line:
            shown += lines[index:index + 3]
    return shown or lines


def dependencies(text, directory):
    """The files a make-style dependency list names (after the target), as absolute paths."""
    body = text.replace("\\\n", " ").split(":", 1)[1] if ":" in text else ""
    names = re.findall(r"(?:\\.|[^\s\\])+", body)
    paths = [re.sub(r"\\(.)", r"\1", name).replace("$$", "$") for name in names]
    return sorted({os.path.normpath(os.path.join(directory, path)) for path in paths})


class Digests:
    """The content digest of each file, read once a run (None for a file that is gone)."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as data:
                    self.known[path] = hashlib.sha256(data.read()).hexdigest()
            except OSError:
                self.known[path] = None
        return self.known[path]


def search_folders(arguments, directory):
    """The include folders the command names, as absolute paths."""
    folders = []
    following = False
    for argument in arguments:
        if following:
            folders.append(argument)
            following = False
        elif argument in SEARCH_FLAGS:
            following = True
        else:
            folders += [argument[len(flag):] for flag in SEARCH_FLAGS if argument.startswith(flag)][:1]
    return [os.path.normpath(os.path.join(directory, folder)) for folder in folders if folder]


class BuiltInFolders:
    """The include folders a compiler searches of its own, asked once a run for each compiler,
    language and the flags that move them."""

    MOVING = ("-stdlib", "--sysroot", "-isysroot", "--gcc-toolchain", "--target", "-nostdinc")

    def __init__(self):
        self.known = {}
        self.lock = threading.Lock()

    def of(self, arguments, file, directory):
        language = "c" if file.endswith(".c") else "c++"
        key = (arguments[0], language) + tuple(a for a in arguments if a.startswith(self.MOVING))
        with self.lock:
            if key not in self.known:
                run = subprocess.run([key[0], "-x", language] + list(key[2:]) + ["-E", "-v", "-"], cwd=directory,
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True)
                listed = re.search(r"#include <\.\.\.> search starts here:\n(.*?)\nEnd of search list", run.stderr,
                                   re.DOTALL)
                lines = listed.group(1).splitlines() if listed else []
                self.known[key] = [os.path.normpath(line.strip().split(" (")[0]) for line in lines]
            return self.known[key]


class Listings:
    """The names in each folder and its change time, read once a run (none for a folder that is
    not there), and the ways each file can be named below the folders above it."""

    def __init__(self):
        self.known = {}
        self.ancestors = {}

    def of(self, folder, below):
        key = (folder, below)
        if key not in self.known:
            place = os.path.join(folder, below) if below else folder
            try:
                self.known[key] = (place, frozenset(os.listdir(place)), os.stat(place).st_mtime)
            except OSError:
                self.known[key] = (place, frozenset(), None)
        return self.known[key]

    def names_of(self, path):
        """Each folder above path with the sub-folder and name path has below it."""
        if path not in self.ancestors:
            parts = path.split(os.sep)
            self.ancestors[path] = [(os.sep.join(parts[:i]) or os.sep, "/".join(parts[i:-1]), parts[-1])
                                    for i in range(1, len(parts))]
        return self.ancestors[path]


def looked_for(read, folders, listings):
    """Which of the names the compiler may have looked for exist, as one digest, and the latest
    change time of the folders they were looked for in. Each file read is reached by its path
    below a search folder (or the folder of a file read, for a quoted include); any search folder
    could hold a file of that name."""
    search = set(folders) | {os.path.dirname(path) for path in read}
    wanted = {}
    for path in read:
        for head, below, name in listings.names_of(path):
            if head in search:
                wanted.setdefault(below, set()).add(name)
    found = []
    latest = 0.0
    for folder in search:
        for below, names in wanted.items():
            place, listed, changed = listings.of(folder, below)
            if changed is not None:
                latest = max(latest, changed)
                found += [place + os.sep + name for name in names & listed]
    text = "\n".join(sorted(set(found)))
    return hashlib.sha256(text.encode("utf-8", "surrogateescape")).hexdigest(), latest


def command_key(file, directory, arguments):
    text = json.dumps([file, directory, list(arguments)])
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def load_cache(path):
    try:
        with open(path, encoding="utf-8") as text:
            cache = json.load(text)
        if cache.get("format") == CACHE_FORMAT:
            return {key: record for key, record in cache["passed"].items()
                    if isinstance(record.get("files"), dict) and isinstance(record.get("looked"), str)}
    except (OSError, ValueError, KeyError, AttributeError):
        pass
    return {}


def save_cache(path, passed):
    handle, scratch = tempfile.mkstemp(prefix=CACHE_NAME + ".", dir=os.path.dirname(path))
    with os.fdopen(handle, "w", encoding="utf-8") as text:
        json.dump({"format": CACHE_FORMAT, "passed": passed}, text)
    os.replace(scratch, path)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as text:
        checks = test_sources(build, json.load(text))
    cache_path = os.path.join(build, CACHE_NAME)
    cached = load_cache(cache_path)
    digests = Digests()
    built_in = BuiltInFolders()
    listings = Listings()
    scratch = tempfile.mkdtemp(prefix="check-includes.")

    def folders_of(file, directory, arguments):
        return search_folders(arguments, directory) + built_in.of(arguments, file, directory)

    def unchanged(key, folders):
        record = cached.get(key)
        return (record is not None and all(digests.of(path) == digest for path, digest in record["files"].items())
                and looked_for(list(record["files"]), folders, listings)[0] == record["looked"])

    def check(numbered):
        number, (file, (directory, arguments)) = numbered
        key = command_key(file, directory, arguments)
        folders = folders_of(file, directory, arguments)
        if unchanged(key, folders):
            return file, key, None, "", cached[key]
        depfile = os.path.join(scratch, f"{number}.d")
        command = list(arguments) + ["-MD", "-MF", depfile, file]
        started = time.time()
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        record = None
        if run.returncode == 0:
            try:
                with open(depfile, encoding="utf-8") as text:
                    paths = dependencies(text.read(), directory)
                looked, latest = looked_for(paths, folders, listings)
                # A file or search folder changed while it was parsed is not recorded: what passed
                # may be older than what a digest taken now would say.
                if latest < started - 1 and all(os.stat(path).st_mtime < started - 1 for path in paths):
                    record = {"files": {path: digests.of(path) for path in paths}, "looked": looked}
            except OSError:
                record = None  # no dependency list: nothing to skip by next time
        return file, key, run.returncode, run.stderr, record

    failed = []
    skipped = 0
    # A record is only ever a reason to skip once every digest in it still holds, so an earlier
    # record of a file not reached (an interrupted run) may stay; a failing file's goes.
    keys = {command_key(file, directory, arguments) for file, (directory, arguments) in checks.items()}
    passed = {key: record for key, record in cached.items() if key in keys}
    pool = ThreadPoolExecutor(max_workers=jobs)
    try:
        futures = [pool.submit(check, item) for item in enumerate(sorted(checks.items()))]
        for future in as_completed(futures):
            file, key, code, errors, record = future.result()
            if code is None:
                skipped += 1
            elif code != 0:
                failed.append(file)
                passed.pop(key, None)
                print(f"check-includes: {file} does not compile on its own:", file=sys.stderr)
                print("\n".join(error_lines(errors)[:20]), file=sys.stderr)
                continue
            if record:
                passed[key] = record
            else:
                passed.pop(key, None)
    finally:
        # An interrupted run starts nothing more and keeps what passed so far.
        pool.shutdown(wait=True, cancel_futures=True)
        subprocess.run(["rm", "-rf", scratch])
        # Only the files of this build are kept: a removed source or an old command leaves the record.
        save_cache(cache_path, passed)
    print(f"check-includes: {len(checks) - len(failed)} of {len(checks)} test sources compile on their own"
          f" ({skipped} unchanged since they last passed)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
