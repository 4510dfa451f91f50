#!/usr/bin/env python3
"""Measures the runtime's window on the X display of the environment.

measure.py MCBRUN BARE_WINDOW INPUT_APP ANIMATION_APP [RUNS]

Start-up: wall time from starting the process to its first paint ("LOG: draw"
from the runtime's draw callback, "painted" from the bare Qt program), the
median of RUNS runs each, taken in turn. Animation: a 16 ms timer driving
repaints for 5 s: ticks and draws per second and the process's processor use.
"""
import os
import statistics
import subprocess
import sys
import time


def time_to_line(command, cwd, wanted):
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    try:
        for line in process.stderr:
            if line.rstrip("\n") == wanted:
                return time.monotonic() - start
        raise RuntimeError(f"{command[0]} ended without '{wanted}'")
    finally:
        process.kill()
        process.wait()


def animation(mcbrun, app):
    start = time.monotonic()
    process = subprocess.Popen([mcbrun], cwd=app, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    lines = [l[5:] for l in process.stderr.read().splitlines() if l.startswith("LOG: ")]
    ticks, draws = int(lines[-2]), int(lines[-1])
    cpu = usage.ru_utime + usage.ru_stime
    return ticks, draws, cpu, wall


def main():
    mcbrun, bare, input_app, animation_app = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 9
    ours, theirs = [], []
    for _ in range(runs):
        ours.append(time_to_line([mcbrun], input_app, "LOG: draw"))
        theirs.append(time_to_line([bare], input_app, "painted"))
    m_ours, m_theirs = statistics.median(ours), statistics.median(theirs)
    print(f"start-up to first draw, median of {runs}: mcbrun {m_ours * 1000:.1f} ms, "
          f"bare Qt window {m_theirs * 1000:.1f} ms, ratio {m_ours / m_theirs:.3f}")
    print(f"  mcbrun runs (ms): {' '.join(f'{t * 1000:.1f}' for t in ours)}")
    print(f"  bare runs (ms):   {' '.join(f'{t * 1000:.1f}' for t in theirs)}")
    ticks, draws, cpu, wall = animation(mcbrun, animation_app)
    print(f"16 ms timer driving repaints for 5 s: {ticks / 5:.1f} ticks/s, {draws / 5:.1f} draws/s, "
          f"processor {cpu:.2f} s of {wall:.2f} s wall ({100 * cpu / wall:.1f} %)")


if __name__ == "__main__":
    main()
