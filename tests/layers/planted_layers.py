#!/usr/bin/env python3
"""Plants each way of breaking the layers in a small scratch project and sees the layer check fail.

The scratch project has the real layer order (one library per folder, one header and source per
room, built with cmake/ScrivletTargets.cmake and Ninja), so the check reads real compiler records
and link lines. It passes clean; then each case is planted, built (one small object), checked
and taken out again.
"""

import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", ".."))
sys.path.insert(0, os.path.join(root, "scripts"))
import check_layers  # noqa: E402

ROOMS = [room for row in check_layers.LAYERS for room in row]
LIBRARY_ROWS = check_layers.library_rows()
SETTINGS_ROOMS = [room for room in ROOMS if room.startswith("settings/")]
LOW_SETTINGS, HIGH_SETTINGS = SETTINGS_ROOMS[0], SETTINGS_ROOMS[-1]
HIGH = f"{HIGH_SETTINGS}/Room.h"

# (name, {file: text} planted, fault the check must print)
CASES = [
    ("plain include", {"engines/Planted.cpp": f'#include "{HIGH}"\n'}, f"includes src/{HIGH}"),
    ("angle brackets", {"engines/Planted.cpp": f"#include <{HIGH}>\n"}, f"reads src/{HIGH}"),
    ("spaced", {"engines/Planted.cpp": f'#  include "{HIGH}"\n'}, f"reads src/{HIGH}"),
    ("indented", {"engines/Planted.cpp": f'  \t#include "{HIGH}"\n'}, f"reads src/{HIGH}"),
    ("parent folder", {"engines/Planted.cpp": f'#include "../{HIGH}"\n'}, f"reads src/{HIGH}"),
    ("through another folder", {"engines/Planted.cpp": f'#include "engines/../{HIGH}"\n'}, f"reads src/{HIGH}"),
    ("through a macro", {"engines/Planted.cpp": f'#define PLANTED "{HIGH}"\n#include PLANTED\n'},
        f"Planted.cpp reads src/{HIGH}"),
    ("header of a lower layer", {"engines/Planted.h": f'#pragma once\n#include "{HIGH}"\n',
        f"{HIGH_SETTINGS}/Planted.cpp": '#include "engines/Planted.h"\n'}, f"engines/Planted.h:2 includes src/{HIGH}"),
    ("side by side", {"memory/Planted.cpp": '#include "engines/Room.h"\n'}, "but engines/ is not below memory/"),
    ("settings rooms", {f"{LOW_SETTINGS}/Planted.cpp": f'#include "{HIGH}"\n'},
        f"but {HIGH_SETTINGS}/ is not below {LOW_SETTINGS}/"),
    ("header-only fake", {"app/Planted.cpp": '#include "platform/fake/FakeOnly.h"\n'}, "the fakes are for tests only"),
    ("folder in no layer", {"extras/Planted.cpp": '#include "core/Room.h"\n'}, "src/extras/ is in no layer"),
    ("wrong link", {"engines/CMakeLists.txt": "target_link_libraries(scrivlet_engines PRIVATE scrivlet_settings)\n"},
        "scrivlet_engines links scrivlet_settings"),
    ("link past a layer", {"fix/CMakeLists.txt": "target_link_libraries(scrivlet_fix PUBLIC scrivlet_ui)\n"},
        "scrivlet_fix links scrivlet_ui"),
    ("program links the fakes", {"app/CMakeLists.txt": "target_link_libraries(scrivlet_app PUBLIC scrivlet_platform_fakes)\n"},
        "scrivlet_app links scrivlet_platform_fakes"),
]


def write(path, text, append=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a" if append else "w", encoding="utf-8") as file:
        file.write(text)


def make_project(folder):
    src = os.path.join(folder, "src")
    for room in ROOMS:
        write(os.path.join(src, room, "Room.h"), "#pragma once\n")
        write(os.path.join(src, room, "Room.cpp"), '#include "Room.h"\n')
    write(os.path.join(src, "platform/fake/FakeRoom.h"), '#pragma once\n#include "platform/Room.h"\n')
    write(os.path.join(src, "platform/fake/FakeRoom.cpp"), '#include "platform/fake/FakeRoom.h"\n')
    write(os.path.join(src, "platform/fake/FakeOnly.h"), '#pragma once\n#include "platform/Room.h"\n')
    write(os.path.join(src, "main.cpp"), '#include "app/Room.h"\nint main() { return 0; }\n')
    # The files most cases plant into, there from the start so that planting rebuilds one object
    # and does not configure again.
    for relative in {relative for _, files, _ in CASES for relative in files
        if relative.endswith((".cpp", ".h")) and relative.startswith(tuple(room + "/" for room in ROOMS))}:
        write(os.path.join(src, relative), "")
    lists = []
    for index, row in enumerate(LIBRARY_ROWS):
        below = " ".join(f"scrivlet_{name}" for name in LIBRARY_ROWS[index - 1]) if index else ""
        for library in row:
            exclude = " EXCLUDE fake" if library == "platform" else ""
            write(os.path.join(src, library, "CMakeLists.txt"), f"scrivlet_layer({library}{exclude} LINK {below})\n")
            lists.append(f"add_subdirectory({library})\n")
    lists.append("add_executable(scrivlet main.cpp)\ntarget_link_libraries(scrivlet PRIVATE scrivlet_app)\n")
    write(os.path.join(src, "CMakeLists.txt"), "".join(lists))
    write(os.path.join(folder, "CMakeLists.txt"), f"""cmake_minimum_required(VERSION 3.25)
project(Planted LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
include("{root}/cmake/ScrivletTargets.cmake")
add_subdirectory(src)
file(GLOB fakes CONFIGURE_DEPENDS "${{PROJECT_SOURCE_DIR}}/src/platform/fake/*")
scrivlet_library(scrivlet_platform_fakes SOURCES ${{fakes}} LINK scrivlet_platform)
scrivlet_write_layer_links()
""")


CMAKE = os.environ.get("CMAKE", "cmake")
NINJA = os.environ.get("NINJA", "ninja")


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def build_and_check(source, build):
    built = run([CMAKE, "--build", build])
    if built.returncode != 0:
        raise SystemExit(f"the scratch project did not build:\n{built.stdout}{built.stderr}")
    checked = run([sys.executable, os.path.join(root, "scripts", "check_layers.py"), build, "--source-dir",
        os.path.join(source, "src")])
    return checked.returncode, checked.stdout + checked.stderr


def main():
    scratch = tempfile.mkdtemp(prefix="scrivlet-planted-layers.")
    try:
        source, build = os.path.join(scratch, "source"), os.path.join(scratch, "build")
        make_project(source)
        configured = run([CMAKE, "-S", source, "-B", build, "-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={NINJA}"])
        if configured.returncode != 0:
            raise SystemExit(f"the scratch project did not configure:\n{configured.stdout}{configured.stderr}")
        code, output = build_and_check(source, build)
        if code != 0:
            raise SystemExit(f"the clean scratch project fails the check:\n{output}")
        failures = []
        for name, files, fault in CASES:
            saved = {}
            for relative, text in files.items():
                path = os.path.join(source, "src", relative)
                if os.path.exists(path):
                    with open(path, encoding="utf-8") as file:
                        saved[path] = file.read()
                write(path, text, append=path in saved)
            code, output = build_and_check(source, build)
            if code == 0 or fault not in output:
                failures.append(f"{name}: expected a failure naming “{fault}”, got exit {code}:\n{output}")
            else:
                print(f"caught: {name}")
            for relative in files:
                path = os.path.join(source, "src", relative)
                if path in saved:
                    write(path, saved[path])
                else:
                    os.remove(path)
                    if not os.listdir(os.path.dirname(path)):
                        os.rmdir(os.path.dirname(path))
        code, output = build_and_check(source, build)
        if code != 0:
            failures.append(f"after the cases, the clean project fails the check:\n{output}")
        if failures:
            print("\n".join(failures))
            return 1
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
