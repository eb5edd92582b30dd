#!/usr/bin/env python3
"""SIGKILL, which no program can catch, at moments drawn at random over a 96 kHz render over an
earlier WAV: after each, the directory holds the note list and the earlier WAV, byte for byte,
and nothing else, but where the kill met the two system calls that link the finished file to a
temporary name and rename it over the earlier one: that name then holds the finished file, whole
(counted, and allowed in at most one kill in a hundred). A run that ends before its moment is
drawn again and not counted.

usage: check_kills.py PROGRAM KILLS DIRECTORY...
Each DIRECTORY gets a scratch directory of its own, removed afterwards; the file system each
lies on is named in the report. A directory that is missing, or whose file system makes no
unnamed files (O_TMPFILE), where a killed run leaves its named temporary as documented, is
passed over with a line that says so; when every one is, the check is skipped (77). So it is
under the sanitizers, whose runtime makes a run too slow for its moments to mean the same."""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# 1024 notes at once for 3 s: a fraction of a second of rendering, the most of it the sums
NOTES = "".join(f"{i % 8} {40 + i % 50} 3000\n" for i in range(1024))
WORDS = ["--rate", "96000", "--gain=auto", "--seed", "7", "notes.txt"]


# A SIGKILL between the link of the finished file to a temporary name and the rename over the
# earlier file, two system calls, leaves it whole under that name; at most one kill in this many
# may meet them, a share far above what they take of a run.
MOST_IN_WINDOW = 100


def in_link_window(folder, names, wav_name, finished):
    """Whether the one file beside the note list and the WAV is the finished file under a temporary name."""
    others = [name for name in names if name not in ("notes.txt", wav_name)]
    if len(others) != 1 or not others[0].startswith(".vk") or len(others[0]) != 9 or len(names) != 3:
        return False
    with open(os.path.join(folder, others[0]), "rb") as left:
        return left.read() == finished


def file_system(path):
    best = ("", "?")
    if not os.path.exists("/proc/mounts"):
        return best[1]
    with open("/proc/mounts", encoding="utf-8") as mounts:
        for line in mounts:
            fields = line.split()
            point = fields[1].replace("\\040", " ")
            if (path == point or path.startswith(point.rstrip("/") + "/")) and len(point) >= len(best[0]):
                best = (point, fields[2])
    return best[1]


def makes_unnamed_files(folder):
    try:
        os.close(os.open(folder, os.O_TMPFILE | os.O_WRONLY, 0o600))
    except OSError:
        return False
    return os.path.isdir("/proc/self/fd")


def run_once(program, folder):
    started = time.monotonic()
    subprocess.run([program, *WORDS], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - started


def kill_at(program, folder, moment):
    """The run's status: negative for the signal that ended it."""
    run = subprocess.Popen([program, *WORDS], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(moment)
    run.send_signal(signal.SIGKILL)
    return run.wait()


def check_directory(program, kills, parent, rng):
    folder = tempfile.mkdtemp(prefix="velkaresonyth-kills-", dir=parent)
    failures = []
    try:
        with open(os.path.join(folder, "notes.txt"), "w", encoding="ascii") as notes:
            notes.write(NOTES)
        run_once(program, folder)
        wav_name = next(name for name in os.listdir(folder) if name.endswith(".wav"))  # the name the run makes
        with open(os.path.join(folder, wav_name), "rb") as wav:
            earlier = wav.read()
        length = min(run_once(program, folder) for _ in range(3))
        killed = finished = in_window = 0
        while killed < kills and finished < 3 * kills:
            moment = rng.uniform(0.0, length)
            status = kill_at(program, folder, moment)
            names = sorted(os.listdir(folder))
            if status == 0:  # ended before its moment: the new WAV, whole, is the earlier one again
                finished += 1
                with open(os.path.join(folder, wav_name), "wb") as wav:
                    wav.write(earlier)
                continue
            killed += 1
            with open(os.path.join(folder, wav_name), "rb") as wav:
                unchanged = wav.read() == earlier
            if status == -signal.SIGKILL and unchanged and in_link_window(folder, names, wav_name, earlier):
                in_window += 1
                os.remove(os.path.join(folder, next(name for name in names if name.startswith(".vk"))))
                continue
            if status != -signal.SIGKILL or names != ["notes.txt", wav_name] or not unchanged:
                failures.append(f"killed at {moment * 1000:.1f} ms: status {status}, files {names}, "
                                f"earlier WAV {'unchanged' if unchanged else 'changed'}")
                for name in names:
                    if name not in ("notes.txt", wav_name):
                        os.remove(os.path.join(folder, name))
                with open(os.path.join(folder, wav_name), "wb") as wav:
                    wav.write(earlier)
        print(f"{parent} ({file_system(os.path.realpath(folder))}): {killed} runs killed at moments over "
              f"{length * 1000:.0f} ms, {finished} ended first, {in_window} between the link and the rename, "
              f"{len(failures)} left anything else")
        if in_window > kills // MOST_IN_WINDOW:
            failures.append(f"{in_window} of {killed} kills left the whole file under a temporary name, "
                            f"more than the link and the rename take of a run")
        if killed < kills:
            failures.append(f"only {killed} of {kills} runs were killed before they ended")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures


def main():
    if os.environ.get("VELKARESONYTH_SANITIZED"):
        print("skipped under the sanitizers")
        return 77
    program, kills, parents = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    rng = random.Random()
    failures = []
    checked = 0
    for parent in parents:
        if not os.path.isdir(parent):
            print(f"{parent}: no such directory, passed over")
        elif not makes_unnamed_files(parent):
            print(f"{parent} ({file_system(os.path.realpath(parent))}): no unnamed files here, passed over")
        else:
            failures += check_directory(program, kills, parent, rng)
            checked += 1
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    return 0 if checked > 0 else 77


if __name__ == "__main__":
    sys.exit(main())
