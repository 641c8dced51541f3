#!/usr/bin/env python3
"""What one host costs a fleet's Prometheus: series, bytes and CPU of a scrape, measured on
the live system and on generated 20,000-process captures, with the defaults and with the
module collector. The CPU is the exporter's own (user + system from /proc/<pid>/stat) over
REPEAT scrapes with no share window, so that every scrape builds anew; plain and gzip
(which Prometheus asks for) are measured apart. With --extra N, the live system is measured
again with N more sleeping processes, and the CPU one more process costs is the difference
over N.

The captures a fleet keeps: the live /capture's bytes (plain and gzip) and CPU, the
generated capture's bytes, and what one host's `ruroviz-print --diff` against its baseline
costs (a generated capture of 2,000 and one of PROCESSES processes, each against itself
with 1 % of its processes replaced).

With --prometheus-memory SECONDS, what an active series costs Prometheus: one prometheus
scrapes 40 exporters on a capture of 2,000 processes each its own program (4,674 series
each) every second for SECONDS (120 fills a chunk of 120 samples, as two hours at 60 s do);
its resident and heap memory beyond those of a prometheus with no target, over its head
series.

    bench/exporter/fleet-figures.py EXPORTER [--print RUROVIZ_PRINT] [--processes 20000]
                                    [--repeat 30] [--extra 1000] [--prometheus-memory 150]
"""
import argparse
import gzip
import json
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

# The shared module is imported from beside this script, leaving no bytecode in the tree
# (a source package is made of the tree as it stands).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from exporter_run import cpu_seconds, scrape, start_exporter  # noqa: E402
LIB = "/usr/lib/x86_64-linux-gnu/"






def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmRSS:"))




def cpu_per_scrape(process, port, gzipped, repeat):
    before = cpu_seconds(process.pid)
    for _ in range(repeat):
        scrape(port, gzipped=gzipped)
    return (cpu_seconds(process.pid) - before) / repeat


def measure(exporter, flags, repeat):
    """Series, bytes plain and gzipped, CPU per scrape plain and gzipped, the series cut, the
    exporter's resident memory after the scrapes."""
    process, port = start_exporter(exporter, "--web.share-window=0s", *flags)
    try:
        scrape(port, gzipped=True)  # the first scrape names what stays (live: every process once)
        plain = scrape(port, gzipped=False)
        packed = scrape(port, gzipped=True)
        assert gzip.decompress(packed).count(b"\n") > 0
        lines = [line for line in plain.decode().splitlines() if line and not line.startswith("#")]
        capped = sum(float(line.rsplit(" ", 1)[1]) for line in lines if line.startswith("ruroviz_series_capped"))
        processes = next(float(line.split()[1]) for line in lines if line.startswith("ruroviz_processes "))
        return {"processes": int(processes), "series": len(lines), "capped": int(capped),
                "plain_bytes": len(plain), "gzip_bytes": len(packed),
                "cpu_plain": cpu_per_scrape(process, port, False, repeat),
                "cpu_gzip": cpu_per_scrape(process, port, True, repeat),
                "resident": resident_bytes(process.pid)}
    finally:
        process.terminate()
        process.wait()


def large_capture(processes, distinct_programs, seed=20000):
    """A Linux host of `processes` processes: 300 kernel threads, then workers of
    `distinct_programs` programs (a few with many workers, most with a few; or, with as many
    programs as processes, each its own), each mapping its program, libc and 3 to 30
    libraries of a pool of 2,000."""
    rng = random.Random(seed)
    pool = [f"{LIB}lib{n:04d}.so.{n % 7}" for n in range(2000)]
    programs = [(f"/usr/bin/program{n:04d}", rng.sample(pool, rng.randint(3, 30)))
                for n in range(distinct_programs)]
    weights = [1.0 / (rank + 1) for rank in range(distinct_programs)]  # Zipf: php-fpm, postgres, ...
    records = []
    for pid in range(2, 302):
        records.append({"id": pid, "handle": 4 * pid, "imageName": f"kworker/{pid}:0",
                        "native": {"basicInformation": {"UniqueProcessId": pid,
                                                        "InheritedFromUniqueProcessId": 0 if pid == 2 else 2}}})
    for n, pid in enumerate(range(1000, 1000 + processes - len(records))):
        path, libraries = programs[n] if distinct_programs >= processes else rng.choices(programs, weights)[0]
        modules = [{"handle": 0x400000, "fileName": path}, {"handle": 0x7f0000000000, "fileName": LIB + "libc.so.6"}]
        modules += [{"handle": 0x7f0000100000 + 0x100000 * k, "fileName": lib} for k, lib in enumerate(libraries)]
        records.append({"id": pid, "handle": 4 * pid, "modules": modules,
                        "memoryCounters": {"WorkingSetSize": rng.randint(1, 256) << 20,
                                           "PeakWorkingSetSize": 300 << 20, "PageFaultCount": rng.randint(0, 10**6)},
                        "times": {"creation": 133500000000000000 + pid * 10_000_000, "exit": 0,
                                  "kernel": rng.randint(0, 10**10), "user": rng.randint(0, 10**10)},
                        "native": {"handleCount": rng.randint(3, 200)}})
    drivers = [{"imageBase": 0, "baseName": f"driver{n:03d}", "fileName": f"/lib/modules/6.1.0/kernel/driver{n:03d}.ko"}
               for n in range(150)]
    return {"format": "ruroviz-snapshot", "version": 1, "capturedAt": "2026-12-22T11:00:00Z",
            "system": {"pathSeparator": "/"}, "processes": records, "drivers": drivers}


def capture_figures(exporter, repeat):
    """The live /capture: bytes plain and gzipped, CPU per fetch (gzipped)."""
    process, port = start_exporter(exporter, "--web.share-window=0s")
    try:
        plain = scrape(port, "/capture", gzipped=False)
        packed = scrape(port, "/capture", gzipped=True)
        before = cpu_seconds(process.pid)
        for _ in range(repeat):
            scrape(port, "/capture", gzipped=True)
        return len(plain), len(packed), (cpu_seconds(process.pid) - before) / repeat
    finally:
        process.terminate()
        process.wait()


def replaced(capture, share, seed=1):
    """The capture a while later: `share` of its processes ended, as many new ones started."""
    rng = random.Random(seed)
    later = json.loads(json.dumps(capture))
    top = max(p["id"] for p in later["processes"])
    for process in rng.sample(later["processes"][300:], int(share * len(later["processes"]))):
        top += 1
        process["id"], process["handle"] = top, 4 * top
        process["times"]["creation"] += 36_000_000_000
    return later


# Runs a program and prints its CPU seconds and peak resident bytes. A child's peak counts
# what it held before its exec too (fs/exec.c keeps the larger), so the program is started
# from this small interpreter rather than from the benchmark, which holds the captures.
MEASURED_RUN = """
import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
print(os.waitstatus_to_exitcode(status), usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024)
"""


def diff_figures(printer, old, new):
    """Wall time, CPU and peak memory of `ruroviz-print --diff OLD NEW`, and its lines."""
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "diff.txt")
        started = time.time()
        result = subprocess.run([sys.executable, "-c", MEASURED_RUN, "/bin/sh", "-c",
                                 'exec "$0" --diff "$1" "$2" > "$3"', printer, old, new, output],
                                capture_output=True, text=True)
        wall = time.time() - started
        status, cpu, peak = result.stdout.split()
        if int(status) not in (0, 1):
            sys.exit(f"ruroviz-print --diff: {result.stderr}")
        with open(output, "rb") as lines:
            count = lines.read().count(b"\n")
    return wall, float(cpu), int(peak), count


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def prometheus_figures(work, targets, seconds):
    """Resident bytes, heap bytes and head series of a prometheus scraping `targets` for
    `seconds` (read from its own /metrics)."""
    folder = tempfile.mkdtemp(dir=work)
    config = os.path.join(folder, "prometheus.yml")
    with open(config, "w") as out:
        out.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n"
                  "  - job_name: fleet\n    static_configs:\n"
                  f"      - targets: {json.dumps(targets)}\n")
    port = free_port()
    process = subprocess.Popen(["prometheus", f"--config.file={config}", f"--storage.tsdb.path={folder}/data",
                                f"--web.listen-address=127.0.0.1:{port}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(seconds)
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=30) as answer:
            body = answer.read().decode()
    finally:
        process.terminate()
        process.wait()
    value = lambda name: float(re.search(rf"^{name} (\S+)$", body, re.M).group(1))
    return (value("process_resident_memory_bytes"), value("go_memstats_heap_inuse_bytes"),
            value("prometheus_tsdb_head_series"))


def prometheus_memory(exporter, work, seconds, exporters=40):
    path = os.path.join(work, "memory.json")
    with open(path, "w") as out:
        json.dump(large_capture(2000, 2000), out)
    started = [start_exporter(exporter, "--web.share-window=0s", f"--snapshot={path}") for _ in range(exporters)]
    try:
        targets = [f"127.0.0.1:{port}" for _, port in started]
        empty_rss, empty_heap, _ = prometheus_figures(work, [], min(seconds, 20))
        rss, heap, series = prometheus_figures(work, targets, seconds)
    finally:
        for process, _ in started:
            process.terminate()
        for process, _ in started:
            process.wait()
    print(f"prometheus, {exporters} targets, {series:,.0f} head series after {seconds} s: "
          f"{rss / 2**20:.0f} MiB resident ({empty_rss / 2**20:.0f} with no target), "
          f"{heap / 2**20:.0f} MiB heap in use ({empty_heap / 2**20:.0f}); per series "
          f"{(rss - empty_rss) / series:,.0f} bytes resident, {(heap - empty_heap) / series:,.0f} heap")


def spawn(count):
    sleep = shutil.which("sleep")
    return [subprocess.Popen([sleep, "3600"]) for _ in range(count)]


def row(name, figures):
    print(f"| {name} | {figures['processes']:,} | {figures['series']:,} | {figures['capped']:,} | "
          f"{figures['plain_bytes']:,} | {figures['gzip_bytes']:,} | "
          f"{figures['cpu_plain'] * 1e3:.1f} | {figures['cpu_gzip'] * 1e3:.1f} | {figures['resident'] / 2**20:.1f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exporter")
    parser.add_argument("--print", dest="printer",
                        help="ruroviz-print (default: beside the exporter's build folder)")
    parser.add_argument("--processes", type=int, default=20000)
    parser.add_argument("--repeat", type=int, default=30)
    parser.add_argument("--extra", type=int, default=1000)
    parser.add_argument("--prometheus-memory", type=int, default=0, metavar="SECONDS")
    args = parser.parse_args()

    printer = args.printer or os.path.join(os.path.dirname(os.path.abspath(args.exporter)),
                                           "..", "ruroviz-print", "ruroviz-print")
    work = tempfile.mkdtemp(prefix="ruroviz-fleet-figures.")
    try:
        captures = {}
        for name, programs in (("mixed", 400), ("distinct", args.processes)):
            path = os.path.join(work, f"{name}.json")
            capture = large_capture(args.processes, programs)
            with open(path, "w") as out:
                json.dump(capture, out)
            captures[name] = path
            if name == "mixed":
                with open(os.path.join(work, "later.json"), "w") as out:
                    json.dump(replaced(capture, 0.01), out)
        print(f"| system | processes | series | series cut | bytes | gzip bytes | "
              f"CPU ms/scrape | CPU ms/scrape gzip | exporter RSS MiB |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        live = measure(args.exporter, [], args.repeat)
        row("this machine, defaults", live)
        row("this machine, --collector.modules", measure(args.exporter, ["--collector.modules"], args.repeat))
        mixed = f"{args.processes:,} processes of 400 programs"
        row(f"{mixed}, defaults", measure(args.exporter, [f"--snapshot={captures['mixed']}"], args.repeat))
        row(f"{mixed}, --collector.modules",
            measure(args.exporter, [f"--snapshot={captures['mixed']}", "--collector.modules"], args.repeat))
        row(f"{args.processes:,} processes, each its own program, defaults",
            measure(args.exporter, [f"--snapshot={captures['distinct']}"], args.repeat))
        if args.extra:
            children = spawn(args.extra)
            try:
                time.sleep(0.5)
                loaded = measure(args.exporter, [], args.repeat)
            finally:
                for child in children:
                    child.kill()
                for child in children:
                    child.wait()
            row(f"this machine + {args.extra:,} sleeping processes, defaults", loaded)
            extra = loaded["processes"] - live["processes"]
            per_process = (loaded["cpu_gzip"] - live["cpu_gzip"]) / extra if extra > 0 else float("nan")
            print(f"\nlive: one more process costs a scrape {per_process * 1e6:.1f} us of CPU (gzip); "
                  f"{args.processes:,} live processes: about "
                  f"{(live['cpu_gzip'] + (args.processes - live['processes']) * per_process) * 1e3:.0f} ms per scrape")
        plain, packed, cpu = capture_figures(args.exporter, max(1, args.repeat // 3))
        print(f"\nlive /capture: {plain:,} bytes, {packed:,} gzipped, {cpu * 1e3:.0f} ms CPU a fetch (gzip)")
        with open(captures["mixed"], "rb") as capture:
            body = capture.read()
        print(f"{args.processes:,}-process capture: {len(body):,} bytes, "
              f"{len(gzip.compress(body, 6)):,} gzipped")
        if os.access(printer, os.X_OK):
            small = large_capture(2000, 100)
            for name, capture in (("small", small), ("small-later", replaced(small, 0.01))):
                with open(os.path.join(work, f"{name}.json"), "w") as out:
                    json.dump(capture, out)
            for processes, old, new in ((2000, "small.json", "small-later.json"),
                                        (args.processes, captures["mixed"], "later.json")):
                wall, cpu, peak, lines = diff_figures(printer, os.path.join(work, old), os.path.join(work, new))
                print(f"ruroviz-print --diff of two {processes:,}-process captures (1 % replaced): "
                      f"{wall:.2f} s, {cpu:.2f} s CPU, {peak / 2**20:.0f} MiB peak, {lines:,} lines")
        else:
            print(f"ruroviz-print not found at {printer}: --diff not measured (--print PATH)")
        if args.prometheus_memory:
            if shutil.which("prometheus"):
                prometheus_memory(args.exporter, work, args.prometheus_memory)
            else:
                print("prometheus is not installed: its memory not measured")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
