#!/usr/bin/env python3
"""The rooms of the source depend only downward: by their includes and by the symbols their
libraries take from each other. No library holds a writable global but the signal handler's
pending temporary name and standard output's first failure.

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
    "tuning": {"notes", "numeric"},
    "synth": {"tuning", "notes", "numeric"},
    "wav": {"files", "numeric"},
    "app": {"synth", "tuning", "notes", "numeric", "wav", "files", "messages"},
    "midi": {"scala", "files", "messages", "numeric", "notes"},
    "scala": {"notes", "numeric"},
}
# Of the synthesiser's rooms, the companion's take only these headers.
COMPANION_ROOMS = {"midi", "scala"}
SHARED_WITH_COMPANION = {"notes/note_list_contract.h", "files/replacement_file.h", "files/input_files.h",
                         "messages/diagnostic_line.h", "messages/memory_left.h", "numeric/conversions.h"}
# The writable globals a room may keep: what a signal handler must find and write, and the first
# failure of the one standard output there is.
WRITABLE_ALLOWED = {"files": {"PendingTemporary", "PendingSet", "PendingFarewell"},
                    "messages": {"StandardOutputFailure"}}

failures = []


def check_includes(source):
    for room in sorted(os.listdir(os.path.join(source, "src"))):
        folder = os.path.join(source, "src", room)
        for name in sorted(os.listdir(folder)):
            if name == "main.cpp" and room == "app":
                continue
            text = open(os.path.join(folder, name), encoding="utf-8").read()
            for header in re.findall(r'^#include "([^"]+)"', text, re.M):
                target = header.split("/")[0] if "/" in header else room
                if header == "version.h" or target == room:
                    continue
                if target not in ALLOWED.get(room, set()):
                    failures.append(f"src/{room}/{name} includes {header}: {room} does not build on {target}")
                elif room in COMPANION_ROOMS and target not in COMPANION_ROOMS and header not in SHARED_WITH_COMPANION:
                    failures.append(f"src/{room}/{name} includes {header}, which the companion does not share")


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
    check_links(libraries)
    check_writable_globals(libraries)
    for failure in failures:
        print(failure)
    print(f"{len(libraries)} libraries and the includes of src/ checked: {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
