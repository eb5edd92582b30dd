#!/usr/bin/env python3
"""Renders the 1-hour pieces with several builds of the program, interleaved, and prints each
build's whole-process wall and CPU time (median and minimum). Peak memory: compare_with_sox.py.

usage: compare_builds.py [ROUNDS] BINARY...

Every run starts after a sync, so that none pays for another's write-back. Builds of successive
commits side by side show what each change bought.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from compare_with_sox import consecutive_notes, write_notes


def run(binary, piece, cwd):
    """Wall and CPU seconds of one run."""
    os.sync()
    start = time.perf_counter()
    child = subprocess.Popen([binary, piece], cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
    if child.returncode != 0:
        raise SystemExit(f"{binary} failed with status {child.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    rounds = int(sys.argv[1]) if sys.argv[1].isdigit() else 15
    binaries = [os.path.abspath(path) for path in sys.argv[1:] if not path.isdigit()]
    with tempfile.TemporaryDirectory() as workdir:
        for name, stereo in (("hour_mono", False), ("hour_stereo", True)):
            write_notes(os.path.join(workdir, name + ".txt"), consecutive_notes(3600 * 1000, 1024, stereo))
            results = {binary: [] for binary in binaries}
            for _ in range(rounds):
                for binary in binaries:
                    results[binary].append(run(binary, name + ".txt", workdir))
            for binary in binaries:
                walls, cpus = zip(*results[binary])
                print(f"{name:12s} {binary}: wall median {statistics.median(walls) * 1000:6.1f} ms "
                      f"(min {min(walls) * 1000:6.1f}), CPU median {statistics.median(cpus) * 1000:6.1f} ms")


if __name__ == "__main__":
    main()
