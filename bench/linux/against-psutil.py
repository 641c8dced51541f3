#!/usr/bin/python3
"""The live printer's cost per extra process against psutil's for the same facts.

Both read every process of the live system: ruroviz-print builds the tree and writes it
as JSON; the psutil reader asks each process for what the tree shows (name and executable,
memory counters, CPU times, start time, descriptor count, the mapped files, the parent,
the two limits). Each is run with the system as it stands and with EXTRA more sleeping
processes (one executable), the four runs in turn in every round; each run gives its CPU
time (user and system, of the run's process) and the number of processes it read, and the
cost of one more process is the slope of the time over that number, fitted to every run of
the program (least squares): other processes that come and go between the runs move the
points along the line, not the line. The figure is psutil's slope over ours.
  bench/linux/against-psutil.py PRINTER [EXTRA] [--rounds N] [--check MIN]
--check: exit 1 when psutil's cost per extra process is less than MIN times ours (said as
ours over psutil's against at most 1 / MIN).
Exit 77 where psutil (Debian's python3-psutil) is missing.
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys

# Run by the system's interpreter, which Debian's python3-psutil serves.
PSUTIL_READER = r"""
import psutil
count = 0
for process in psutil.process_iter():
    count += 1
    try:
        with process.oneshot():
            process.name()
            process.exe()
            process.memory_info()
            process.cpu_times()
            process.create_time()
            process.num_fds()
            process.memory_maps()
            process.ppid()
            process.rlimit(psutil.RLIMIT_RSS)
            process.rlimit(psutil.RLIMIT_DATA)
    except (psutil.AccessDenied, psutil.NoSuchProcess, psutil.ZombieProcess):
        pass
print(count)
"""


def run(command, processes_of):
    """The processes one run of `command` read, its user and system time, and its system
    time alone (the kernel's: what no code of the program's own can take away)."""
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as child:
        output = child.stdout.read()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{command[0]} failed with status {child.returncode}")
    return processes_of(output), usage.ru_utime + usage.ru_stime, usage.ru_stime


def processes_in_tree(document):
    return len(re.findall(rb'"key": "C[0-9]*",', document))


def processes_counted(output):
    return int(output.split()[-1])


def slope(runs, which=1):
    """Seconds per process: the least-squares line through (processes, the run's `which`
    time)."""
    points = [(run[0], run[which]) for run in runs]
    mean_n = statistics.fmean(n for n, _ in points)
    mean_t = statistics.fmean(t for _, t in points)
    spread = sum((n - mean_n) ** 2 for n, _ in points)
    return sum((n - mean_n) * (t - mean_t) for n, t in points) / spread


def start_sleepers(count):
    return [subprocess.Popen(["sleep", "600"]) for _ in range(count)]


def stop(sleepers):
    for sleeper in sleepers:
        sleeper.send_signal(signal.SIGKILL)
    for sleeper in sleepers:
        sleeper.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("printer")
    parser.add_argument("extra", nargs="?", type=int, default=400)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--check", type=float)
    args = parser.parse_args()
    try:
        import psutil  # noqa: F401  (only whether it is there)
    except ImportError:
        print("psutil is not installed (python3-psutil)", file=sys.stderr)
        return 77

    ours = [args.printer, "--format", "json"]
    theirs = [sys.executable, "-c", PSUTIL_READER]
    ours_runs, theirs_runs = [], []
    for _ in range(args.rounds):
        ours_runs.append(run(ours, processes_in_tree))
        theirs_runs.append(run(theirs, processes_counted))
        sleepers = start_sleepers(args.extra)
        try:
            theirs_runs.append(run(theirs, processes_counted))
            ours_runs.append(run(ours, processes_in_tree))
        finally:
            stop(sleepers)

    our_cost = slope(ours_runs)
    their_cost = slope(theirs_runs)
    ratio = their_cost / our_cost if our_cost > 0 else float("inf")
    print(f"one more process ({args.extra} added, {args.rounds} rounds): "
          f"ruroviz-print {our_cost * 1e6:.0f} us, psutil {their_cost * 1e6:.0f} us of CPU: "
          f"psutil costs {ratio:.2f} times as much")
    our_kernel, their_kernel = slope(ours_runs, 2), slope(theirs_runs, 2)
    print(f"of which the kernel's (system time): ruroviz-print {our_kernel * 1e6:.0f} us, "
          f"psutil {their_kernel * 1e6:.0f} us; at no cost of its own the printer could reach "
          f"{their_cost / our_kernel if our_kernel > 0 else float('inf'):.2f} times")
    # Said as our share of psutil's cost, in the layout bench/check.sh reads:
    # "LABEL  RATIO  (target <= X)  MISSED".
    share = 1 / ratio if ratio > 0 else float("inf")
    line = f"{'ruroviz-print / psutil, one more process':<44} {share:.3f}"
    if args.check is None:
        print(line)
        return 0
    limit = 1 / args.check
    missed = share > limit
    print(f"{line}  (target <= {limit:.3f})" + ("  MISSED" if missed else ""))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
