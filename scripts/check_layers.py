#!/usr/bin/env python3
"""Checks the layers of src/ against what the build itself reads and links.

  scripts/check_layers.py BUILD_FOLDER [--deps FILE]

Every folder (and every room of settings/) may use only its own headers and those of the layers
below it. Three sources are read, so no spelling of an include gets past:

- the compiler's own record of the headers each object read (`ninja -t deps`, or FILE), for every
  object of the program (sources under src/ and their moc files);
- the #include lines of every file under src/, resolved as the compiler resolves them (the file's
  own folder first for quotes, then src/, `..` taken out), which covers headers that no object of
  their own layer compiles;
- the libraries each layer's library links (layer-links.txt, written by CMake at configure time):
  only those of the layer right below.

The fakes of src/platform/fake/ are for tests: no object of the program reads one of their headers.
Prints each fault and exits 1 when there is one.
"""

import argparse
import json
import os
import re
import subprocess
import sys

# Bottom to top; entries in one row are side by side and use neither of each other. A folder's
# subfolders belong to it unless named here themselves (settings/ is cut into rooms).
LAYERS = [
    ["core"],
    ["platform"],
    ["model"],
    ["engines", "memory"],
    ["ui"],
    ["shell"],
    ["palette"],
    ["fix"],
    ["settings/common"],
    ["settings/behaviour", "settings/actions", "settings/models", "settings/providers", "settings/memory"],
    ["settings/window"],
    ["welcome"],
    ["app"],
]

# The files directly in src/ (the program's entry) sit on top of every layer.
PROGRAM_ROOM = ""
FAKES = "platform/fake"
# Qt Widgets starts at this layer: nothing below it reads a QtWidgets header.
WIDGETS_FROM = "ui"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]')


def ranks():
    rank = {}
    for index, row in enumerate(LAYERS):
        for room in row:
            rank[room] = index
    rank[PROGRAM_ROOM] = len(LAYERS)
    return rank


def library_of(room):
    """The folder whose library holds a room: its first path segment."""
    return room.split("/")[0]


def library_rows():
    """The layers' libraries bottom to top, rows of side-by-side folders."""
    rows = []
    for row in LAYERS:
        libraries = []
        for room in row:
            if library_of(room) not in libraries:
                libraries.append(library_of(room))
        if rows and set(libraries) == set(rows[-1]):
            continue
        rows.append(libraries)
    return rows


class Checker:
    def __init__(self, source_dir, build_dir):
        self.source_dir = os.path.realpath(source_dir)
        self.build_dir = os.path.realpath(build_dir)
        self.rank = ranks()
        self.faults = []

    def fault(self, text):
        self.faults.append(text)

    # Where a path lies: (room, path below src/), or None outside src/. Files the build generates
    # for a folder (build/src/<folder>/…) count as the folder's.
    def relative(self, path):
        path = os.path.realpath(path)
        for root in (self.source_dir, os.path.join(self.build_dir, "src")):
            if path == root or path.startswith(root + os.sep):
                return os.path.relpath(path, root)
        return None

    def room_of(self, relative):
        parts = os.path.dirname(relative).split("/")
        if parts[0] == "generated":
            parts = parts[1:]
        # Moc and resource files of a folder (build/src/<folder>/<target>_autogen/…) are as high as
        # the folder's top room, those of the program (build/src/scrivlet_autogen/…) as the program.
        owned = [index for index, part in enumerate(parts) if part.endswith("_autogen")]
        if owned:
            parts = parts[: owned[0]]
        folder = "/".join(part for part in parts if part)
        if folder == "":
            return PROGRAM_ROOM
        matches = [room for room in self.rank if room and (folder == room or folder.startswith(room + "/"))]
        if matches:
            return max(matches, key=len)
        if owned:
            inside = [room for room in self.rank if room and room.startswith(folder + "/")]
            if inside:
                return max(inside, key=lambda room: self.rank[room])
        return None

    def allowed(self, user, used):
        return used == user or self.rank[used] < self.rank[user]

    def is_fake(self, relative):
        return relative.startswith(FAKES + "/")

    def check_folders(self):
        for folder, subfolders, files in os.walk(self.source_dir):
            relative = os.path.relpath(folder, self.source_dir)
            if relative == ".":
                continue
            subfolders[:] = [name for name in subfolders if not name.startswith(".")]
            sources = [name for name in files if name.endswith((".h", ".cpp", ".c"))]
            if sources and self.room_of(relative + "/x") is None:
                self.fault(f"src/{relative}/ is in no layer (add it to LAYERS in scripts/check_layers.py)")

    def check_include_lines(self):
        for folder, subfolders, files in os.walk(self.source_dir):
            subfolders[:] = [name for name in subfolders if not name.startswith(".")]
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".c", ".in")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, self.source_dir)
                user = self.room_of(relative)
                if user is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as file:
                    for number, line in enumerate(file, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = self.resolve(folder, match.group(1), match.group(2))
                        if target is not None:
                            self.judge(f"src/{relative}:{number}", relative, user, target, "includes")

    # The file an include names, as the compiler finds it among ours; None for any other.
    def resolve(self, folder, quote, name):
        candidates = [os.path.join(folder, name)] if quote == '"' else []
        candidates.append(os.path.join(self.source_dir, name))
        for candidate in candidates:
            if os.path.isfile(candidate):
                return self.relative(candidate)
        return None

    def judge(self, where, user_path, user, used_path, verb):
        used = self.room_of(used_path)
        if used is None:
            self.fault(f"{where} {verb} src/{used_path}, which is in no layer")
        elif self.is_fake(used_path) and not self.is_fake(user_path):
            self.fault(f"{where} {verb} src/{used_path}: the fakes are for tests only")
        elif not self.allowed(user, used):
            self.fault(f"{where} {verb} src/{used_path}, but {used or 'src'}/ is not below {user or 'src'}/")

    # The objects of the build, each with its source.
    def objects(self):
        with open(os.path.join(self.build_dir, "compile_commands.json"), encoding="utf-8") as file:
            commands = json.load(file)
        objects = {}
        for command in commands:
            directory = command.get("directory", self.build_dir)
            output = command.get("output")
            if output is None:
                match = re.search(r"-o\s+(\S+)", command.get("command", ""))
                output = match.group(1) if match else None
            if output is None:
                continue
            source = os.path.normpath(os.path.join(directory, command["file"]))
            objects[os.path.normpath(os.path.join(directory, output))] = source
        return objects

    def read_deps(self, deps_file):
        if deps_file:
            with open(deps_file, encoding="utf-8") as file:
                text = file.read()
        else:
            ninja = os.environ.get("NINJA", "ninja")
            text = subprocess.run(
                [ninja, "-C", self.build_dir, "-t", "deps"], check=True, capture_output=True, text=True
            ).stdout
        deps = {}
        current = None
        for line in text.splitlines():
            if not line.strip():
                current = None
            elif not line[0].isspace():
                name, _, status = line.partition(": #deps")
                current = os.path.normpath(os.path.join(self.build_dir, name))
                deps[current] = {"stale": "STALE" in status, "files": []}
            elif current is not None:
                deps[current]["files"].append(os.path.normpath(os.path.join(self.build_dir, line.strip())))
        return deps

    def check_deps(self, deps_file):
        objects = self.objects()
        deps = self.read_deps(deps_file)
        program = 0
        for output, source in sorted(objects.items()):
            source_path = self.relative(source)
            if source_path is None or self.is_fake(source_path):
                continue  # tests, benchmarks, fuzz targets and the fakes may read anything of src/
            user = self.room_of(source_path)
            if user is None:
                self.fault(f"src/{source_path} is in no layer")
                continue
            record = deps.get(output)
            if record is None:
                self.fault(f"{os.path.relpath(output, self.build_dir)}: the build has no record of what it read (build first)")
                continue
            if record["stale"]:
                self.fault(f"{os.path.relpath(output, self.build_dir)}: its record of what it read is out of date (build first)")
                continue
            program += 1
            where = f"src/{source_path}"
            for used in record["files"]:
                used_path = self.relative(used)
                if used_path is not None and used_path != source_path:
                    self.judge(where, source_path, user, used_path, "reads")
                elif "/QtWidgets/" in used and self.rank[user] < self.rank[WIDGETS_FROM]:
                    self.fault(f"{where} reads {used}, but Qt Widgets starts at {WIDGETS_FROM}/")
                    break
        if program == 0:
            self.fault(f"{self.build_dir} holds no object of the program (build first)")

    def check_links(self):
        path = os.path.join(self.build_dir, "layer-links.txt")
        try:
            with open(path, encoding="utf-8") as file:
                lines = [line.rstrip("\n") for line in file if line.strip()]
        except FileNotFoundError:
            self.fault(f"{path} is missing (configure first)")
            return
        rows = library_rows()
        below = {}
        for index, row in enumerate(rows):
            for library in row:
                below[f"scrivlet_{library}"] = {f"scrivlet_{name}" for name in rows[index - 1]} if index else set()
        below["scrivlet"] = {f"scrivlet_{name}" for name in rows[-1]}
        seen = set()
        for line in lines:
            target, _, links = line.partition("\t")
            if target not in below:
                continue
            seen.add(target)
            for linked in sorted(set(re.findall(r"\bscrivlet_\w+", links))):
                if linked not in below[target]:
                    expected = " or ".join(sorted(below[target])) or "none of ours"
                    self.fault(f"{target} links {linked}; it may link only the layer below it ({expected})")
        for target in sorted(set(below) - seen):
            self.fault(f"{target} is not in {path} (is its folder in src/CMakeLists.txt?)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("--source-dir", default=os.path.join(os.path.dirname(__file__), "..", "src"))
    parser.add_argument("--deps", help="the output of `ninja -t deps` (run in BUILD_FOLDER when not given)")
    arguments = parser.parse_args()
    checker = Checker(arguments.source_dir, arguments.build_dir)
    checker.check_folders()
    checker.check_include_lines()
    checker.check_deps(arguments.deps)
    checker.check_links()
    for text in dict.fromkeys(checker.faults):
        print(f"check-layers: {text}")
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
