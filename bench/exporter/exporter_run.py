"""What the exporter's benchmarks share: an exporter started on a free loopback port, the
CPU time a process has spent, and one scrape."""
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.request

TICKS = os.sysconf("SC_CLK_TCK")


def start_exporter(exporter, *flags, wait=60):
    """The exporter on 127.0.0.1 at a port the kernel picks (its log names it), with `flags`;
    its process and port. Ends the benchmark, with the exporter's log, where it does not
    start within `wait` seconds."""
    log = tempfile.TemporaryFile()
    process = subprocess.Popen([exporter, "--web.listen-address=127.0.0.1:0", *flags],
                               stderr=log, stdout=subprocess.DEVNULL)
    deadline = time.time() + wait
    while time.time() < deadline:
        log.seek(0)
        match = re.search(rb"\(port (\d+)\)", log.read())
        if match:
            return process, int(match.group(1))
        if process.poll() is not None:
            break
        time.sleep(0.05)
    process.kill()
    log.seek(0)
    sys.exit(f"the exporter did not start: {log.read().decode(errors='replace')}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime (proc(5))


def scrape(port, path="/metrics", gzipped=False, timeout=120):
    headers = {"Accept-Encoding": "gzip"} if gzipped else {}
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", headers=headers)
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.read()
