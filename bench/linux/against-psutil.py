#!/usr/bin/python3
"""The live printer's cost per extra process against psutil's for the same facts.

Both read every process of the live system: ruroviz-print builds the tree and writes it
as JSON; the psutil reader asks each process for what the tree shows (name and executable,
memory counters, CPU times, start time, descriptor count, the mapped files, the parent,
the two limits). Each is run with the system as it stands and with EXTRA more sleeping
processes (one executable), the four runs in turn in every round; the cost of one more
process is the difference of the CPU time (user and system, of the run's process) over the
processes added. The figure is the median over the rounds of psutil's cost over ours.
  bench/linux/against-psutil.py PRINTER [EXTRA] [--rounds N] [--check MIN]
--check: exit 1 when psutil's cost per extra process is less than MIN times ours (said as
ours over psutil's against at most 1 / MIN).
Exit 77 where psutil (Debian's python3-psutil) is missing.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys

# Run by the system's interpreter, which Debian's python3-psutil serves.
PSUTIL_READER = r"""
import psutil
for process in psutil.process_iter():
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
"""


def cpu_seconds(command):
    """The user and system time of one run of `command`, its output thrown away."""
    with open(os.devnull, "wb") as devnull:
        child = subprocess.Popen(command, stdout=devnull, stderr=devnull)
        _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"{command[0]} failed with status {status}")
    return usage.ru_utime + usage.ru_stime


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
    parser.add_argument("extra", nargs="?", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--check", type=float)
    args = parser.parse_args()
    try:
        import psutil  # noqa: F401  (only whether it is there)
    except ImportError:
        print("psutil is not installed (python3-psutil)", file=sys.stderr)
        return 77

    ours = [args.printer, "--format", "json"]
    theirs = [sys.executable, "-c", PSUTIL_READER]
    ratios, our_costs, their_costs = [], [], []
    for _ in range(args.rounds):
        our_before = cpu_seconds(ours)
        their_before = cpu_seconds(theirs)
        sleepers = start_sleepers(args.extra)
        try:
            their_after = cpu_seconds(theirs)
            our_after = cpu_seconds(ours)
        finally:
            stop(sleepers)
        our_cost = (our_after - our_before) / args.extra
        their_cost = (their_after - their_before) / args.extra
        our_costs.append(our_cost)
        their_costs.append(their_cost)
        ratios.append(their_cost / our_cost if our_cost > 0 else float("inf"))

    ratio = statistics.median(ratios)
    print(f"one more process ({args.extra} added, median of {args.rounds} rounds): "
          f"ruroviz-print {statistics.median(our_costs) * 1e6:.0f} us, "
          f"psutil {statistics.median(their_costs) * 1e6:.0f} us of CPU: "
          f"psutil costs {ratio:.2f} times as much")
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
