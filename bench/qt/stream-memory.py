#!/usr/bin/env python3
"""The window's peak memory (the kernel's VmHWM) while it reads a snapshot that streams in:
from a program, from standard input and from a server, each well-formed and small (the
baseline), endless, or as large as the window takes. The window runs on Qt's offscreen
platform; a run ends when the window has stood idle for a while (the reading over, its box
shown), or when it passes the guard, which kills it (a reader that keeps everything).

  bench/qt/stream-memory.py RUROVIZ [--check MAX_MB] [--only NAME] [--seconds S]

--check: exit 1 where a peak reaches MAX_MB.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEMO = os.path.join(ROOT, "data", "demo-snapshot.json")
SERVER = os.path.join(ROOT, "tests", "qt", "capture_server.py")
GUARD_MB = 2048
HEAD = '{"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": 1}'
PAGE = 4096


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        parts = f.read().rsplit(")", 1)[1].split()
    return int(parts[11]) + int(parts[12])  # utime, stime (proc(5))


def id_only(path, size):
    """About `size` bytes of processes that hold nothing but their id, one a line."""
    with open(path, "w") as f:
        f.write('{"format": "ruroviz-snapshot", "version": 1, "processes": [')
        written, pid = 0, 1_000_000
        while written < size:
            line = ('\n' if pid == 1_000_000 else ',\n') + '{"id":%d}' % pid
            f.write(line)
            written += len(line)
            pid += 1
        f.write("]}\n")


def run(program, arguments, stdin, seconds):
    """The peak in MB and how the run ended."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    window = subprocess.Popen([program] + arguments, stdin=stdin, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, env=env)
    started = time.monotonic()
    last, idle_since, ended = -1, None, "idle"
    try:
        while True:
            time.sleep(0.05)
            if window.poll() is not None:
                ended = f"exited {window.returncode}"
                break
            peak = status_kb(window.pid, "VmHWM") // 1024
            if peak >= GUARD_MB:
                ended = f"guard: killed at {peak} MB after {time.monotonic() - started:.1f} s"
                break
            ticks = cpu_ticks(window.pid)
            now = time.monotonic()
            if ticks != last:
                last, idle_since = ticks, now
            elif now - idle_since > 1.5 and now - started > 1:
                break
            if now - started > seconds:
                ended = f"still busy after {seconds} s"
                break
        peak = status_kb(window.pid, "VmHWM") // 1024 if window.poll() is None else 0
    finally:
        if window.poll() is None:
            window.send_signal(signal.SIGKILL)
        window.wait()
    return peak, ended


def start_server():
    server = subprocess.Popen([sys.executable, SERVER, "--snapshot", DEMO, "--lifetime", "600"],
                              stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    return server, int(line.split()[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--check", type=int)
    parser.add_argument("--only")
    parser.add_argument("--seconds", type=float, default=120)
    args = parser.parse_args()
    work = tempfile.mkdtemp()
    largest = os.path.join(work, "largest.json")
    id_only(largest, 32 * 1024 * 1024 - 64)  # just under the window's 32 MiB
    server, port = start_server()
    url = f"http://127.0.0.1:{port}"
    endless = HEAD + "; exec yes ',{\"id\": 2}'"
    cases = [
        ("demo, from a program (the baseline)", ["--command", "cat", DEMO], None),
        ("cat /dev/zero", ["--command", "sh", "-c", "exec cat /dev/zero"], None),
        ("endless records, from a program", ["--command", "sh", "-c", "printf '%s'; exec yes ',{\"id\": 2}'" % HEAD], None),
        ("32 MiB of id-only records, from a program", ["--command", "cat", largest], None),
        ("32 MiB of id-only records, standard input", ["-"], largest),
        ("endless records, from a server", [url + "/endless"], None),
        ("endless records in gzip, from a server", [url + "/endless-gzip"], None),
    ]
    failed, baseline = 0, None
    try:
        for name, arguments, stdin in cases:
            if args.only and args.only not in name:
                continue
            with open(stdin or os.devnull, "rb") as given:
                peak, ended = run(args.program, arguments, given, args.seconds)
            baseline = baseline or peak
            ratio = peak / baseline if baseline else 0
            missed = args.check is not None and (peak == 0 or peak >= args.check or "guard" in ended)
            target = f"  (target < {args.check} MB)" if args.check is not None else ""
            print(f"{'peak memory, ' + name:<60} {peak:6d} MB  x{ratio:5.1f}  [{ended}]{target}"
                  f"{'  MISSED' if missed else ''}", flush=True)
            failed += 1 if missed else 0
    finally:
        server.kill()
        server.wait()
        os.remove(largest)
        os.rmdir(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
