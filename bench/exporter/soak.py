#!/usr/bin/env python3
"""The exporter's server under load, measured: SCRAPES scrapes one after another while the
capture it serves is switched (a new file renamed into place) every SWITCH scrapes, between
captures whose processes come and go (a thousand names each, half of them changing), with the
exporter's resident memory read before and after; 100 scrapes at once against one; scrapes
while stalled clients hold connections open.

    bench/exporter/soak.py EXPORTER [--scrapes N] [--switch K] [--check]

--check: exit 1, with lines marked MISSED, where the memory after the soak is more than 1.1
times what it was half way (not flat: the first half is the warm-up, in which each worker
thread's malloc arena grows to what a build takes), 100 parallel scrapes cost more than 5
times the CPU of one (not shared), or a scrape waits more than 2 s beside the stalled clients.
"""
import argparse
import concurrent.futures
import json
import os
import re
import socket
import sys
import tempfile
import time

# The shared module is imported from beside this script, leaving no bytecode in the tree
# (a source package is made of the tree as it stands).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from exporter_run import cpu_seconds, scrape, start_exporter  # noqa: E402


def capture(generation, processes=2000):
    """A Linux capture; generation g names half its processes anew."""
    records = []
    for i in range(processes):
        name = f"worker-{i % 500}" if i % 2 == 0 else f"job-{generation}-{i % 500}"
        records.append({"id": 1000 + i, "handle": 4 * (i + 1),
                        "modules": [{"handle": 4096, "fileName": f"/usr/bin/{name}"},
                                    {"handle": 8192, "fileName": "/usr/lib/x86_64-linux-gnu/libc.so.6"}],
                        "memoryCounters": {"WorkingSetSize": 4096 * (i + 1)},
                        "times": {"creation": 133500000000000000 + generation * 1000 + i,
                                  "exit": 0, "kernel": i, "user": i}})
    return {"format": "ruroviz-snapshot", "version": 1, "system": {"pathSeparator": "/"},
            "processes": records, "drivers": []}


def write_whole(path, document):
    temporary = path + ".new"
    with open(temporary, "w") as out:
        json.dump(document, out)
    os.replace(temporary, path)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))






def start(exporter, snapshot, *flags):
    """An exporter on the capture (None: the live system); its process and port."""
    source = [f"--snapshot={snapshot}"] if snapshot else []
    return start_exporter(exporter, *source, "--groups.retention=0s", *flags)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exporter")
    parser.add_argument("--scrapes", type=int, default=10000)
    parser.add_argument("--switch", type=int, default=50)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="ruroviz-soak.")
    snapshot = os.path.join(work, "capture.json")
    captures = [capture(g) for g in range(4)]
    write_whole(snapshot, captures[0])
    # Every scrape of the soak builds anew: no share window.
    process, port = start(args.exporter, snapshot, "--web.share-window=0s")
    missed = []
    try:
        generation = 0
        settled = None
        samples = []
        began = time.time()
        for i in range(args.scrapes):
            if i % args.switch == 0:
                generation += 1
                write_whole(snapshot, captures[generation % len(captures)])
                time.sleep(0.01)  # a new modification time
            scrape(port)
            if i == args.scrapes // 2:
                settled = rss_kib(process.pid)
            if (i + 1) % max(1, args.scrapes // 10) == 0:
                samples.append(rss_kib(process.pid))
        after = rss_kib(process.pid)
        elapsed = time.time() - began
        settled = settled or after
        growth = after / settled
        print(f"soak: {args.scrapes} scrapes in {elapsed:.1f} s, the capture switched every "
              f"{args.switch} (2000 processes, 1000 names coming and going): resident "
              f"{settled} KiB half way, {after} KiB after all; every "
              f"tenth of the way: {' '.join(str(k) for k in samples)} KiB")
        line = f"memory after / memory half way {growth:.2f}  (target <= 1.1)"
        print(line + ("  MISSED" if growth > 1.1 else ""))
        if growth > 1.1:
            missed.append("memory")

        # One scrape, then 100 at once: the CPU of each, on the live system (whose build
        # costs what a scrape costs), with the default share window.
        process.terminate()
        process.wait()
        process, port = start(args.exporter, None)
        scrape(port)
        time.sleep(1.5)
        before = cpu_seconds(process.pid)
        for _ in range(5):
            scrape(port)
            time.sleep(1.1)  # beyond the share window: each builds anew
        one = (cpu_seconds(process.pid) - before) / 5
        before = cpu_seconds(process.pid)
        with concurrent.futures.ThreadPoolExecutor(100) as pool:
            bodies = list(pool.map(lambda _: scrape(port), range(100)))
        hundred = cpu_seconds(process.pid) - before
        ratio = hundred / one if one > 0 else float("inf")
        print(f"parallel: one scrape {one * 1000:.1f} ms CPU, 100 at once {hundred * 1000:.1f} ms "
              f"CPU ({len(set(bodies))} distinct bodies)")
        line = f"100 parallel scrapes / one scrape {ratio:.2f}  (target <= 5)"
        print(line + ("  MISSED" if ratio > 5 else ""))
        if ratio > 5:
            missed.append("parallel")

        # Stalled clients: half a request head each, never finished.
        stalled = []
        for _ in range(30):
            client = socket.create_connection(("127.0.0.1", port))
            client.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\n")
            stalled.append(client)
        waits = []
        for _ in range(5):
            began = time.time()
            scrape(port)
            waits.append(time.time() - began)
        for client in stalled:
            client.close()
        worst = max(waits)
        print(f"stalled: 30 clients holding half a request; 5 scrapes beside them, the slowest "
              f"{worst:.2f} s")
        line = f"scrape beside stalled clients {worst:.2f}  (target <= 2)"
        print(line + ("  MISSED" if worst > 2 else ""))
        if worst > 2:
            missed.append("stalled")
    finally:
        process.terminate()
        process.wait()
        for name in os.listdir(work):
            os.unlink(os.path.join(work, name))
        os.rmdir(work)
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
