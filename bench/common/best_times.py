#!/usr/bin/env python3
"""Runs commands in turn, round after round, and prints each one's best
processor time (user + system, in seconds) on a line of its own, in order.

    best_times.py OUTDIR ROUNDS NAME=COMMAND [NAME=COMMAND ...]

COMMAND is split on spaces. Each command's output (standard output and
error) of its last round goes to OUTDIR/NAME.raw. Taking the rounds in turn
spreads the machine's slow and fast spells over every command alike; only
the time of each command's own process (and its children) is counted."""
import resource
import subprocess
import sys


def spent():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def main():
    outdir, rounds = sys.argv[1], int(sys.argv[2])
    commands = [argument.split("=", 1) for argument in sys.argv[3:]]
    best = [float("inf")] * len(commands)
    for _ in range(rounds):
        for k, (name, command) in enumerate(commands):
            with open("%s/%s.raw" % (outdir, name), "wb") as output:
                before = spent()
                subprocess.run(command.split(" "), stdout=output, stderr=subprocess.STDOUT, check=True)
                best[k] = min(best[k], spent() - before)
    for seconds in best:
        print("%.3f" % seconds)


if __name__ == "__main__":
    main()
