#!/usr/bin/env python3
"""Times two commands pair by pair, alternated (ours, theirs, theirs, ours, ...), and prints the
min / median / max of the ratios ours / theirs (below 1 means ours is faster). Each run is a whole
process with its output read through a pipe; both sides must print the same number of lines on
every run, else the comparison stops, since they did not do the same work. Processor time (user +
system, of every process the command waited for) is compared the same way.

usage: compare_pairs.py LABEL PAIRS STDIN_FILE_OR_- OURS_SHELL_COMMAND THEIRS_SHELL_COMMAND
"""
import statistics
import resource
import subprocess
import sys
import time


def cpu_seconds():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def timed(command, stdin_path):
    """Wall and processor milliseconds of one run, and the lines it printed."""
    stdin = open(stdin_path, "rb") if stdin_path != "-" else subprocess.DEVNULL
    cpu_before = cpu_seconds()
    start = time.perf_counter()
    out = subprocess.run(["sh", "-c", command], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    wall = (time.perf_counter() - start) * 1000
    return wall, (cpu_seconds() - cpu_before) * 1000, out.count(b"\n")


def spread(ratios):
    return f"min {min(ratios):.2f} median {statistics.median(ratios):.2f} max {max(ratios):.2f}"


def main():
    label, pairs, stdin_path, ours, theirs = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
    for command in (ours, theirs):  # warms the page cache for both
        timed(command, stdin_path)
    ratios, cpu_ratios, ours_ms, theirs_ms, ours_cpu, theirs_cpu, lines = [], [], [], [], [], [], None
    for i in range(pairs):
        order = (ours, theirs) if i % 2 == 0 else (theirs, ours)
        results = {command: timed(command, stdin_path) for command in order}
        (a_ms, a_cpu, a_lines), (b_ms, b_cpu, b_lines) = results[ours], results[theirs]
        if a_lines != b_lines:
            sys.exit(f"{label}: ours printed {a_lines} lines, theirs {b_lines}: not the same work")
        lines = a_lines
        ours_ms.append(a_ms)
        theirs_ms.append(b_ms)
        ours_cpu.append(a_cpu)
        theirs_cpu.append(b_cpu)
        ratios.append(a_ms / b_ms)
        cpu_ratios.append(a_cpu / max(b_cpu, 0.001))
    print(f"{label:58} lines {lines:7}  ours {statistics.median(ours_ms):8.1f} ms  theirs {statistics.median(theirs_ms):8.1f} ms"
          f"  ratio {spread(ratios)}")
    print(f"{'':58} cpu         ours {statistics.median(ours_cpu):8.1f} ms  theirs {statistics.median(theirs_cpu):8.1f} ms"
          f"  ratio {spread(cpu_ratios)}")


main()
