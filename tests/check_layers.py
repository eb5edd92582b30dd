#!/usr/bin/env python3
"""The rooms of the source depend only downward: by their includes and by the symbols their
libraries take from each other. Only the drivers and the diagnostic line print. No library holds a
writable global but the signal handler's pending temporary name and farewell, and standard output's
first failure.

usage: check_layers.py SOURCE_DIR ROOM=LIBRARY ..."""
import os
import re
import subprocess
import sys

# What each room may include and link besides itself.
ALLOWED = {
    "numeric": set(),
    "files": set(),
    "messages": set(),
    "notes": {"numeric"},
    "tuning": {"notes", "numeric", "scala", "messages", "files"},
    "synth": {"tuning", "notes", "numeric"},
    "analysis": {"synth", "tuning", "notes", "numeric"},
    "wav": {"files", "numeric"},
    "app": {"analysis", "synth", "tuning", "notes", "numeric", "wav", "files", "messages", "midi", "scala",
            "conversion"},
    "midi": {"scala", "notes", "numeric"},
    "scala": {"notes", "numeric", "messages", "files"},
    "conversion": {"midi", "scala", "notes", "numeric", "messages"},
    "companion": {"conversion", "midi", "scala", "tuning", "files", "messages", "numeric", "notes"},
}
# Of the synthesiser's rooms, the companion's take only these headers.
COMPANION_ROOMS = {"companion", "conversion", "midi", "scala"}
SHARED_WITH_COMPANION = {"notes/note_list_contract.h", "files/replacement_file.h", "files/input_files.h",
                         "files/whole_file.h", "messages/diagnostic_line.h", "messages/listed_words.h",
                         "messages/memory_left.h",
                         "numeric/conversions.h", "numeric/decimal_text.h", "tuning/temperament_choice.h",
                         "tuning/temperaments.h", "tuning/key_names.h", "tuning/pitch.h"}
# The writable globals a room may keep: what a signal handler must find and write, and the first
# failure of the one standard output there is.
WRITABLE_ALLOWED = {"files": {"PendingTemporary", "PendingSet", "PendingFarewell"},
                    "messages": {"StandardOutputFailure"}}
# The two drivers, and the one line every diagnostic is written as; every other room prints nothing.
PRINTING_ROOMS = {"app", "companion", "messages"}
PRINTING_SYMBOLS = {"printf", "vprintf", "fprintf", "vfprintf", "dprintf", "vdprintf", "puts", "fputs", "putchar",
                    "perror", "stdout", "stderr", "__printf_chk", "__vprintf_chk", "__fprintf_chk",
                    "__vfprintf_chk", "std::cout", "std::cerr", "std::clog"}
PRINTING_TEXT = re.compile(r"\b(printf|vprintf|fprintf|vfprintf|dprintf|puts|fputs|putchar|perror)\s*\("
                           r"|\b(std::cout|std::cerr|std::clog)\b|\b(stdout|stderr)\b")

failures = []


def check_includes(source):
    for room in sorted(os.listdir(os.path.join(source, "src"))):
        folder = os.path.join(source, "src", room)
        for name in sorted(os.listdir(folder)):
            if name == "main.cpp" and room == "app":
                continue
            text = open(os.path.join(folder, name), encoding="utf-8").read()
            if room not in PRINTING_ROOMS:
                check_prints_nothing(f"src/{room}/{name}", text)
            for header in re.findall(r'^#include "([^"]+)"', text, re.M):
                target = header.split("/")[0] if "/" in header else room
                if header == "version.h" or target == room:
                    continue
                if target not in ALLOWED.get(room, set()):
                    failures.append(f"src/{room}/{name} includes {header}: {room} does not build on {target}")
                elif room in COMPANION_ROOMS and target not in COMPANION_ROOMS and header not in SHARED_WITH_COMPANION:
                    failures.append(f"src/{room}/{name} includes {header}, which the companion does not share")


# Also what a header writes inline, which no library's symbols show until a caller uses it.
def check_prints_nothing(path, text):
    for number, line in enumerate(text.splitlines(), 1):
        match = PRINTING_TEXT.search(line.split("//")[0])
        if match:
            word = next(group for group in match.groups() if group)
            failures.append(f"{path}:{number} prints ({word}): only the drivers print")


def check_unit_cycles(source):
    """Within a room, a file and its header are one unit; no unit may reach itself by includes."""
    for room in sorted(os.listdir(os.path.join(source, "src"))):
        folder = os.path.join(source, "src", room)
        uses = {}
        for name in sorted(os.listdir(folder)):
            unit = os.path.splitext(name)[0]
            text = open(os.path.join(folder, name), encoding="utf-8").read()
            for header in re.findall(r'^#include "' + re.escape(room) + r'/([^"]+)\.h"', text, re.M):
                if header != unit:
                    uses.setdefault(unit, set()).add(header)
        found = set()

        def reach(start, unit, path):
            for used in sorted(uses.get(unit, ())):
                if used == start:
                    if frozenset(path) not in found:
                        found.add(frozenset(path))
                        failures.append(f"src/{room}: the units {' -> '.join(path + [used])} include each other")
                    return True
                if used not in path and reach(start, used, path + [used]):
                    return True
            return False
        for unit in sorted(uses):
            reach(unit, unit, [unit])


def symbols(library, *flags):
    out = subprocess.run(["nm", "-C", "--format=posix", *flags, library], capture_output=True, text=True, check=True)
    return [line.split(" ") for line in out.stdout.splitlines() if line and not line.endswith(":")]


def check_links(libraries):
    defined_in = {}
    for room, library in libraries.items():
        for fields in symbols(library, "--defined-only"):
            if len(fields) >= 2 and fields[1] in "TDBRW":
                defined_in.setdefault(fields[0], room)
    for room, library in libraries.items():
        for fields in symbols(library, "--undefined-only"):
            owner = defined_in.get(fields[0])
            if owner is not None and owner != room and owner not in ALLOWED[room]:
                failures.append(f"{room} calls {fields[0]} of {owner}")
            if room not in PRINTING_ROOMS and fields[0] in PRINTING_SYMBOLS:
                failures.append(f"{room} prints ({fields[0]}): only the drivers print")


def check_writable_globals(libraries):
    for room, library in libraries.items():
        out = subprocess.run(["objdump", "-t", "-C", library], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            match = re.match(r"^[0-9a-f]+ .{7} (\.data|\.bss)\S*\s+[0-9a-f]+\s+(.+)$", line)
            if not match or " O " not in line[:30]:
                continue
            section, name = match.groups()
            if line.split()[3].startswith(".data.rel.ro") or "DW.ref." in name or name.startswith("__odr_asan"):
                continue  # read-only after relocation, and what the compiler and the sanitizers add
            if name.split("::")[-1] in WRITABLE_ALLOWED.get(room, set()):
                continue
            failures.append(f"{room} holds a writable global {name} in {section}")


def main():
    source = sys.argv[1]
    libraries = dict(argument.split("=", 1) for argument in sys.argv[2:])
    check_includes(source)
    check_unit_cycles(source)
    check_links(libraries)
    check_writable_globals(libraries)
    for failure in failures:
        print(failure)
    print(f"{len(libraries)} libraries and the includes of src/ checked: {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
