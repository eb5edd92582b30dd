#!/usr/bin/env python3
"""Both programs under every address-space limit (RLIMIT_AS) from the smallest under which their
libraries load to the first under which the run succeeds, in steps of 4 KiB. Each run that fails
ends with its one line about memory and its status: never by a signal, never by std::terminate,
and leaves the earlier output byte for byte and no temporary file.

usage: check_address_space.py PROGRAM MIDI_PROGRAM SOURCE_DIR [--large]
--large scans instead the synthesiser on a MIDI file, to past 47 MB, and the companion on a 64 MiB
file of 22 million notes, from near 6 MB to past 71 MB: some minutes. Exits 77 under the sanitizers, which reserve more address space than any of
these limits."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

STEP = 4096
LOADER_TEXTS = ("error while loading shared libraries", "cannot allocate TLS data structures")
SYNTH_MEMORY = ("velkaresonyth: memory ran out while the piece was read or rendered; nothing was written",
                "velkaresonyth: the samples need ")
MIDI_MEMORY = "velkaresonyth-midi: not enough memory to convert "


def running_status_file(size):
    """One track of running-status note-ons a tick apart over sixteen keys, filling size bytes."""
    notes = (size - 14 - 8 - 4) // 3
    body = bytearray(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", 4 + 3 * notes))
    body += bytes([0, 0x90, 60, 80])
    body += bytes(b for n in range(notes) for b in (1, 0x30 + n % 16, 0x40))
    return bytes(body) + bytes(size - len(body))


class Case:
    def __init__(self, name, command, files, output, memory_texts, status, stdin=None):
        self.name = name
        self.command = command      # run in the case's directory
        self.files = files          # name -> bytes, written before the scan
        self.output = output        # the earlier output, rendered first, which every failure keeps
        self.memory_texts = memory_texts  # what the last line of a failure begins with
        self.status = status        # of a failure
        self.stdin = stdin          # a file of the directory, fed through a pipe


# prlimit sets the limit on itself and then becomes the program; no Python runs in between.
def run(case, folder, limit):
    limited = ["prlimit", f"--as={limit}", "--"] if limit is not None else []
    feed = open(os.path.join(folder, case.stdin), "rb").read() if case.stdin else None
    done = subprocess.run(limited + case.command, cwd=folder, input=feed, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=300)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def refused_by_loader(status, err):
    return status == 127 and any(text in err for text in LOADER_TEXTS)


# Far below, the loader itself may crash before it can say why; the libraries load at the first
# limit above those where it says it cannot map them.
def first_loading_limit(case, folder):
    limit = 1 << 20
    while not refused_by_loader(*run(case, folder, limit)):
        limit += 16 * STEP
    while refused_by_loader(*run(case, folder, limit)):
        limit += 16 * STEP
    while not refused_by_loader(*run(case, folder, limit - STEP)):
        limit -= STEP
    return limit


def scan(case, parent):
    folder = tempfile.mkdtemp(prefix="velkaresonyth-limits-", dir=parent)
    problems = []
    try:
        for name, content in case.files.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content)
        case.files = {}
        status, err = run(case, folder, None)
        if status != 0:
            return [f"{case.name}: the run without a limit failed with {status}: {err}"]
        with open(os.path.join(folder, case.output), "rb") as file:
            earlier = file.read()
        expected_files = sorted(os.listdir(folder))
        limit = first_loading_limit(case, folder)
        start = limit
        failed = 0
        while True:
            status, err = run(case, folder, limit)
            lines = err.splitlines()
            left = sorted(os.listdir(folder))
            with open(os.path.join(folder, case.output), "rb") as file:
                output = file.read()
            if status == 0:
                if left != expected_files:
                    problems.append(f"{case.name} at {limit // 1024} KiB: succeeded, files {left}")
                break
            failed += 1
            said = lines[-1] if lines else ""
            if (status != case.status or not said.startswith(case.memory_texts) or "terminate" in err
                    or left != expected_files or output != earlier):
                problems.append(f"{case.name} at {limit // 1024} KiB: status {status}, files {left}, earlier output "
                                f"{'kept' if output == earlier else 'changed'}, said: {err.strip()[-300:]}")
                for name in left:
                    if name not in expected_files:
                        os.remove(os.path.join(folder, name))
                with open(os.path.join(folder, case.output), "wb") as file:
                    file.write(earlier)
            limit += STEP
        print(f"{case.name}: {failed} limits from {start // 1024} KiB, where the libraries load, to "
              f"{limit // 1024} KiB, where the run succeeds: {failed - len(problems)} said memory ran out as they should")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return problems


def main():
    if os.environ.get("VELKARESONYTH_SANITIZED"):
        print("skipped under the sanitizers")
        return 77
    synth, midi, source = sys.argv[1:4]
    large = "--large" in sys.argv[4:]
    read = lambda *path: open(os.path.join(source, *path), "rb").read()
    notes = b"".join(f"{i * 50} {60 + i % 12} 400\n".encode() for i in range(64))
    chorale = read("examples", "chorale.mid")
    scala = {"scale.scl": read("docs", "scl", "WerckmeisterIII-1691.scl"), "map.kbm": read("docs", "scl", "a4-440.kbm")}
    cases = [
        Case("the synthesiser, a note list by name over an earlier WAV", [synth, "--seed", "1", "notes.txt"],
             {"notes.txt": notes}, "notes_Equal-Temperament.wav", SYNTH_MEMORY, 1),
        Case("the synthesiser, a note list from a pipe, -o", [synth, "--seed", "1", "-o", "out.wav", "-"],
             {"notes.txt": notes}, "out.wav", SYNTH_MEMORY, 1, stdin="notes.txt"),
        Case("the synthesiser, a Scala scale and keyboard mapping", [synth, "--seed", "1", "--scl=scale.scl",
             "--kbm=map.kbm", "notes.txt"], {"notes.txt": notes, **scala}, "notes_scale.wav", SYNTH_MEMORY, 1),
        Case("the synthesiser, the chorale at 96 kHz in the organ's tone",
             [synth, "--seed", "1", "--rate", "96000", "--tone", "organ", "chorale.txt"],
             {"chorale.txt": read("examples", "chorale.txt")}, "chorale_Equal-Temperament_organ_96000.wav", SYNTH_MEMORY, 1),
        Case("the companion, the MIDI file retuned by bends, -o over an earlier file",
             [midi, "--temperament", "W", "--retune", "bends", "-o", "out.mid", "chorale.mid"], {"chorale.mid": chorale},
             "out.mid", (MIDI_MEMORY,), 2),
        Case("the companion, retuned, -o over an earlier list",
             [midi, "--scl", "scale.scl", "--kbm", "map.kbm", "-o", "out.txt", "chorale.mid"],
             {"chorale.mid": chorale, **scala}, "out.txt", (MIDI_MEMORY,), 2),
        Case("the companion, a MIDI file from a pipe, -o", [midi, "-o", "out.txt", "/dev/stdin"],
             {"chorale.mid": chorale}, "out.txt", (MIDI_MEMORY,), 2, stdin="chorale.mid"),
    ]
    if large:
        # The synthesiser reserves room for the notes of the largest capacity a MIDI file's run may
        # keep, some 40 MB, so that its scan runs to past 47 MB.
        cases = [Case("the synthesiser, a MIDI file", [synth, "--seed", "1", "chorale.mid"], {"chorale.mid": chorale},
                      "chorale_Equal-Temperament.wav", SYNTH_MEMORY, 1),
                 Case("the companion, 64 MiB of notes, --truncate -o", [midi, "--truncate", "-o", "out.txt", "big.mid"],
                      {"big.mid": running_status_file(64 << 20)}, "out.txt", (MIDI_MEMORY,), 2)]
    parent = tempfile.gettempdir()
    problems = []
    for case in cases:
        problems += scan(case, parent)
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
