#!/usr/bin/env python3
"""What a question about one process costs on the live system, against `ps` in the same run.

    bench/linux/narrow-questions.py PRINTER [--extra N] [--rounds R] [--check]

A sleeping child is the process asked about. Each question is run in turn with `ps -p PID -o
pid,comm,rss,vsz,time` (the baseline), R rounds with the system as it stands and R rounds
with N (400) more sleeping processes, the two kinds of rounds alternating; each run's cost is
the processor time the child used (user and system, from wait4), a loaded machine's other
work not counted. The medians give the ratios:
  --pid PID / ps                     at most 1.5
  --find TEXT --pid PID / ps         at most 1.5
  each of them with N more processes / without   at most 1.2 (its cost is that process's)
With --check the run exits 1 when a target is missed; 77 where ps is missing or the printer
cannot read the child (a container that keeps memory maps closed).
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys

PS_TARGET = 1.5
GROWTH_TARGET = 1.2


def cpu_seconds(argv):
    """The processor time (user and system) a run of `argv` used, its output discarded."""
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, null.fileno(), 1), (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
    _, status, usage = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):  # --find may match nothing
        sys.exit(f"{' '.join(argv)}: exit status {code}")
    return usage.ru_utime + usage.ru_stime


def sleepers(count):
    return [subprocess.Popen(["sleep", "1000"]) for _ in range(count)]


def end(processes):
    for process in processes:
        process.send_signal(signal.SIGKILL)
    for process in processes:
        process.wait()


def print_target(label, ratio, at_most):
    met = ratio <= at_most
    print(f"{label:<60} {ratio:6.2f}  (target <= {at_most:g}){'' if met else '  MISSED'}")
    return met


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("printer")
    parser.add_argument("--extra", type=int, default=400)
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--runs", type=int, default=15, help="runs of each question a round")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    ps = shutil.which("ps")
    if ps is None:
        print("ps is not installed", file=sys.stderr)
        return 77

    asked = subprocess.Popen(["sleep", "1000"])
    pid = str(asked.pid)
    questions = {
        "ps": [ps, "-p", pid, "-o", "pid,comm,rss,vsz,time"],
        "--pid": [args.printer, "--pid", pid],
        "--find --pid": [args.printer, "--find", "libc", "--pid", pid],
    }
    costs = {(name, more): [] for name in questions for more in (False, True)}
    opened = subprocess.run(questions["--pid"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=False)
    if opened.returncode != 0:  # its memory map may not be read here
        end([asked])
        print(f"the printer cannot read its own child: {opened.stderr.strip()}", file=sys.stderr)
        return 77
    try:
        for _ in range(args.rounds):
            for more in (False, True):
                extra = sleepers(args.extra) if more else []
                try:
                    for _ in range(args.runs):
                        for name, argv in questions.items():
                            costs[(name, more)].append(cpu_seconds(argv))
                finally:
                    end(extra)
    finally:
        end([asked])

    median = {key: statistics.median(values) for key, values in costs.items()}
    print(f"processor time a run, medians of {args.rounds * args.runs}: " + ", ".join(
        f"{name} {median[(name, False)] * 1e3:.2f} ms ({median[(name, True)] * 1e3:.2f} ms with "
        f"{args.extra} more)" for name in questions))
    met = True
    for name in ("--pid", "--find --pid"):
        met = print_target(f"{name} PID / ps -p PID", median[(name, False)] / median[("ps", False)],
                           PS_TARGET) and met
        met = print_target(f"{name} PID, {args.extra} more processes / as it stands",
                           median[(name, True)] / median[(name, False)], GROWTH_TARGET) and met
    if args.check and not met:
        print("a target was missed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
