#!/usr/bin/env python3
"""The layer check catches what it is there for: on a small tree of rooms, built into libraries of
their own, it passes while every room keeps to its place, and fails, naming the fault, for a call
or an include against the layers, for a room that prints where only the drivers may, and for units
of one room that include each other.

usage: check_layers_faults.py CHECK_LAYERS CXX AR"""
import os
import subprocess
import sys
import tempfile

# A driver over each library, and one library below another, as the real rooms are.
BASE = {
    "src/scala/scale.h": "#pragma once\nint scaleDegrees(int n);\n",
    "src/scala/scale.cpp": '#include "scala/scale.h"\nint scaleDegrees(int n) { return n * 12; }\n',
    "src/midi/reader.h": "#pragma once\nint readBytes(int n);\n",
    "src/midi/reader.cpp": '#include "midi/reader.h"\n#include "scala/scale.h"\n'
                           "int readBytes(int n) { return scaleDegrees(n) + 1; }\n",
    "src/companion/driver.h": "#pragma once\nint companionRun(int n);\n",
    "src/companion/driver.cpp": '#include <cstdio>\n#include "companion/driver.h"\n#include "midi/reader.h"\n'
                                'int companionRun(int n) { std::printf("%d\\n", readBytes(n)); return 0; }\n',
    "src/synth/render.h": "#pragma once\nint renderBlock(int n);\n",
    "src/synth/render.cpp": '#include "synth/render.h"\nint renderBlock(int n) { return n * 2; }\n',
    "src/app/run.h": "#pragma once\nint appRun(int n);\n",
    "src/app/run.cpp": '#include <cstdio>\n#include "app/run.h"\n#include "midi/reader.h"\n#include "synth/render.h"\n'
                       'int appRun(int n) { std::printf("%d\\n", renderBlock(readBytes(n))); return 0; }\n',
}

# name, files replaced in the tree, what the check must say (None: it passes)
CASES = [
    ("rooms in their places", {}, None),
    ("the MIDI library calls the companion's driver, declared in its own words",
     {"src/midi/reader.cpp": "int companionRun(int n);\nint readBytes(int n) { return n > 0 ? companionRun(n - 1) : 0; }\n"},
     "midi calls companionRun(int) of companion"),
    ("the MIDI library includes the companion's driver",
     {"src/midi/reader.cpp": '#include "midi/reader.h"\n#include "companion/driver.h"\nint readBytes(int n) { return n; }\n'},
     "src/midi/reader.cpp includes companion/driver.h: midi does not build on companion"),
    ("the renderer calls the synthesiser's driver",
     {"src/synth/render.cpp": "int appRun(int n);\nint renderBlock(int n) { return n > 0 ? appRun(n - 1) : 0; }\n"},
     "synth calls appRun(int) of app"),
    ("the renderer includes the synthesiser's driver",
     {"src/synth/render.cpp": '#include "synth/render.h"\n#include "app/run.h"\nint renderBlock(int n) { return n; }\n'},
     "src/synth/render.cpp includes app/run.h: synth does not build on app"),
    ("the MIDI library prints",
     {"src/midi/reader.cpp": '#include <cstdio>\n#include "midi/reader.h"\n'
                             'int readBytes(int n) { std::printf("%d\\n", n); return n; }\n'},
     "midi prints (printf): only the drivers print"),
    ("the MIDI library writes to standard error through a stream",
     {"src/midi/reader.cpp": '#include <cstdio>\n#include "midi/reader.h"\n'
                             'int readBytes(int n) { std::fputs("read\\n", stderr); return n; }\n'},
     "midi prints (stderr): only the drivers print"),
    ("a header of the MIDI library prints inline, with no caller yet",
     {"src/midi/reader.h": '#pragma once\n#include <cstdio>\nint readBytes(int n);\n'
                           'inline void showBytes(int n) { std::printf("%d\\n", n); }\n'},
     "src/midi/reader.h:4 prints (printf): only the drivers print"),
    ("two units of the synthesiser's driver include each other",
     {"src/app/help.h": "#pragma once\nint helpText(int n);\n",
      "src/app/help.cpp": '#include "app/help.h"\n#include "app/run.h"\nint helpText(int n) { return n; }\n',
      "src/app/run.cpp": '#include <cstdio>\n#include "app/run.h"\n#include "app/help.h"\n#include "midi/reader.h"\n'
                         '#include "synth/render.h"\n'
                         'int appRun(int n) { std::printf("%d\\n", renderBlock(readBytes(helpText(n)))); return 0; }\n'},
     "src/app: the units help -> run -> help include each other"),
]


def build(tree, cxx, ar):
    libraries = []
    for room in sorted(os.listdir(os.path.join(tree, "src"))):
        folder = os.path.join(tree, "src", room)
        objects = []
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".cpp"):
                continue
            target = os.path.join(tree, f"{room}_{name}.o")
            subprocess.run([cxx, "-std=c++20", "-O2", "-c", "-I", os.path.join(tree, "src"),
                            os.path.join(folder, name), "-o", target], check=True)
            objects.append(target)
        library = os.path.join(tree, f"lib{room}.a")
        subprocess.run([ar, "rcs", library, *objects], check=True)
        libraries.append(f"{room}={library}")
    return libraries


def run_case(check, cxx, ar, replaced):
    with tempfile.TemporaryDirectory() as tree:
        for path, text in {**BASE, **replaced}.items():
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "w", encoding="utf-8") as file:
                file.write(text)
        libraries = build(tree, cxx, ar)
        result = subprocess.run([sys.executable, check, tree, *libraries], capture_output=True, text=True)
        return result.returncode, result.stdout


def main():
    check, cxx, ar = sys.argv[1:4]
    failures = 0
    for name, replaced, expected in CASES:
        status, output = run_case(check, cxx, ar, replaced)
        lines = output.splitlines()[:-1]  # the last line is the count
        if expected is None:
            ok = status == 0 and not lines
        else:
            ok = status == 1 and expected in lines
        if not ok:
            failures += 1
            print(f"FAIL: {name}: status {status}, expected {'a pass' if expected is None else expected!r}")
            print("".join(f"  | {line}\n" for line in output.splitlines()), end="")
    print(f"layer check on {len(CASES)} trees: {failures} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
