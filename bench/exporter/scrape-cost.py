#!/usr/bin/env python3
"""The CPU a scrape costs per process, beside what `ps -eo pid,comm,rss,vsz,time` costs,
measured in one run: both measured on the system as it stands, then again with EXTRA more
sleeping processes (once the exporter has named them: the cost of a process that stays);
the difference over EXTRA is what one more process costs each. The
exporter's CPU is read from its /proc/<pid>/stat (user + system), ps's from the rusage of
its runs; each side is measured REPEAT times in turn, and the rounds interleaved.

    bench/exporter/scrape-cost.py EXPORTER [--extra N] [--repeat R] [--rounds K]
                                  [--check RATIO] [--strace]

--check: exit 1 (and a line marked MISSED) when a scrape's cost per extra process is more
than RATIO times ps's. --strace: also count the system calls of one scrape per extra
process, with strace -c attached to the exporter (exit 77 where strace cannot trace).
"""
import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The shared module is imported from beside this script, leaving no bytecode in the tree
# (a source package is made of the tree as it stands).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from exporter_run import cpu_seconds, scrape, start_exporter  # noqa: E402








def exporter_cost(process, port, repeat):
    before = cpu_seconds(process.pid)
    for _ in range(repeat):
        scrape(port)
    return (cpu_seconds(process.pid) - before) / repeat


def ps_cost(repeat):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for _ in range(repeat):
        subprocess.run(["ps", "-eo", "pid,comm,rss,vsz,time"], stdout=subprocess.DEVNULL,
                       check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) / repeat


def spawn(count):
    sleep = shutil.which("sleep")
    return [subprocess.Popen([sleep, "3600"]) for _ in range(count)]


def stop(children):
    for child in children:
        child.kill()
    for child in children:
        child.wait()


def syscalls_per_scrape(process, port):
    """strace -c's total over one scrape of the running exporter, or None."""
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile() as out:
        # Every thread of the exporter: a scrape runs on one of the server's workers.
        threads = []
        for tid in os.listdir(f"/proc/{process.pid}/task"):
            threads += ["-p", tid]
        tracer = subprocess.Popen(["strace", "-c", "-o", out.name] + threads,
                                  stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        scrape(port)
        time.sleep(0.2)
        tracer.send_signal(signal.SIGINT)
        tracer.wait()
        text = open(out.name).read()
    totals = [line.split() for line in text.splitlines() if line.strip().endswith("total")]
    if not totals:
        return None
    return int(totals[-1][3])  # % time, seconds, usecs/call, calls, [errors,] total


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exporter")
    parser.add_argument("--extra", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--check", type=float)
    parser.add_argument("--strace", action="store_true")
    args = parser.parse_args()

    process, port = start_exporter(args.exporter, "--web.share-window=0s")  # every scrape builds
    try:
        scrape(port)  # the first scrape reads what stays (boot time, drivers' files)
        ratios, scrape_costs, ps_costs = [], [], []
        calls = None
        for _ in range(args.rounds):
            base_scrape = exporter_cost(process, port, args.repeat)
            base_ps = ps_cost(args.repeat)
            children = spawn(args.extra)
            try:
                time.sleep(0.2)
                scrape(port)  # names the new processes: what every later scrape keeps
                loaded_scrape = exporter_cost(process, port, args.repeat)
                loaded_ps = ps_cost(args.repeat)
                if args.strace and calls is None:
                    with_children = syscalls_per_scrape(process, port)
                    stop(children)
                    children = []
                    time.sleep(0.2)
                    # The first scrape after they have gone closes what was kept of them: the
                    # baseline is the one after it.
                    scrape(port)
                    without = syscalls_per_scrape(process, port)
                    if with_children is not None and without is not None:
                        calls = (with_children - without) / args.extra
            finally:
                stop(children)
            per_scrape = (loaded_scrape - base_scrape) / args.extra
            per_ps = (loaded_ps - base_ps) / args.extra
            scrape_costs.append(per_scrape)
            ps_costs.append(per_ps)
            ratios.append(per_scrape / per_ps if per_ps > 0 else float("inf"))
        per_scrape, per_ps, ratio = median(scrape_costs), median(ps_costs), median(ratios)
        print(f"one more process: scrape {per_scrape * 1e6:.1f} us CPU, "
              f"ps -eo pid,comm,rss,vsz,time {per_ps * 1e6:.1f} us CPU "
              f"({args.extra} extra, {args.repeat} runs each, median of {args.rounds} rounds)")
        if args.strace:
            if calls is None:
                print("system calls: strace cannot trace here")
            else:
                print(f"system calls of a scrape per extra process: {calls:.1f}")
        line = f"scrape / ps per extra process {ratio:.2f}"
        if args.check is not None:
            line += f"  (target <= {args.check})"
            if ratio > args.check:
                print(line + "  MISSED")
                return 1
        print(line)
        return 0
    finally:
        process.terminate()
        process.wait()


if __name__ == "__main__":
    sys.exit(main())
