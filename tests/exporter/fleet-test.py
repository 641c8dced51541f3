#!/usr/bin/env python3
"""A fleet behind one Prometheus: captures of 50 different hosts, generated from a seed (each
host runs its own mix of programs, libraries and kernel drivers), one ruroviz-exporter
serving each on a loopback port, and Debian's prometheus scraping them all. The fleet's
questions, asked in PromQL through the HTTP API exactly as the README writes them, must
answer what the captures hold: which hosts load a module, which lack a process, which load
a driver.

    fleet-test.py EXPORTER [--hosts N] [--seed S] [--readme README.md]

With --readme, every query asked about sshd, nvidia, libssl or any replaced program must
also be one of the README's recipes (its ```promql blocks, whitespace aside), so that those stay proven.

Exits 77 (skipped) where prometheus is missing.
"""
import argparse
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
import urllib.parse
import urllib.request

LIB = "/usr/lib/x86_64-linux-gnu/"

# The programs a host may run: its executable, the libraries every process of it maps.
PROGRAMS = {
    "sshd": ("/usr/sbin/sshd", ["libc.so.6", "libcrypto.so.3", "libz.so.1"]),
    "cron": ("/usr/sbin/cron", ["libc.so.6"]),
    "rsyslogd": ("/usr/sbin/rsyslogd", ["libc.so.6", "libz.so.1", "libsystemd.so.0"]),
    "nginx": ("/usr/sbin/nginx", ["libc.so.6", "libssl.so.3", "libcrypto.so.3", "libz.so.1"]),
    "postgres": ("/usr/lib/postgresql/15/bin/postgres", ["libc.so.6", "libssl.so.3", "libpq.so.5"]),
    "redis-server": ("/usr/bin/redis-server", ["libc.so.6", "libjemalloc.so.2"]),
    "python3.11": ("/usr/bin/python3.11", ["libc.so.6", "libexpat.so.1"]),
    "java": ("/usr/lib/jvm/java-17-openjdk-amd64/bin/java", ["libc.so.6", "libjli.so"]),
    "haproxy": ("/usr/sbin/haproxy", ["libc.so.6", "libssl.so.1.1", "libcrypto.so.1.1"]),
    "nvidia-persistenced": ("/usr/bin/nvidia-persistenced", ["libc.so.6", "libnvidia-cfg.so.1"]),
}
ALWAYS = ["cron", "rsyslogd"]
# Libraries a process of a program may load besides its own (a plugin, a preload).
OPTIONAL = ["libgnutls.so.30", "libssl.so.3", "libldap-2.5.so.0"]
DRIVERS = ["e1000e", "igb", "mlx5_core", "nvidia", "xfs", "zfs", "kvm_intel", "bonding"]
KERNEL_THREADS = ["kthreadd", "rcu_gp", "kworker/0:1", "ksoftirqd/0", "migration/0"]
# What the kernel appends to the path of a file unlinked since it was mapped (fs/d_path.c):
# a program or library replaced by an upgrade while it runs, until it restarts.
DELETED = " (deleted)"


def generated_host(rng, index):
    """A Linux host's capture and what it holds, varied by rng: the modules (by path, the
    processes that map each), the programs that run (by name, replaced or not), the drivers."""
    programs = ALWAYS + rng.sample(sorted(set(PROGRAMS) - set(ALWAYS)), rng.randint(1, 6))
    # Upgraded since they started: sshd's executable, libssl.so.3 (one process in two).
    upgraded = rng.random() < 0.3
    processes, truth_modules, truth_programs = [], {}, set()
    pid = 2
    for i, name in enumerate(KERNEL_THREADS[:rng.randint(2, len(KERNEL_THREADS))]):
        processes.append({"id": pid, "handle": 4 * pid, "imageName": name,
                          "native": {"basicInformation": {"UniqueProcessId": pid,
                                                          "InheritedFromUniqueProcessId": 0 if i == 0 else 2}}})
        pid += 1
    pid = 100
    for name in programs:
        path, libraries = PROGRAMS[name]
        if upgraded and name == "sshd":
            path, name = path + DELETED, name + DELETED
        truth_programs.add(name)
        for _ in range(rng.randint(1, 4)):
            pid += rng.randint(1, 50)
            mapped = [LIB + lib + (DELETED if upgraded and lib == "libssl.so.3" and rng.random() < 0.5 else "")
                      for lib in libraries]
            if rng.random() < 0.15:
                # A second mapping of a library it may map already: still one process.
                mapped.append(LIB + rng.choice(OPTIONAL))
            for module in set(mapped):
                truth_modules[module] = truth_modules.get(module, 0) + 1
            modules = [{"handle": 0x400000, "fileName": path}]
            modules += [{"handle": 0x7f0000000000 + 0x100000 * k, "fileName": m} for k, m in enumerate(mapped)]
            processes.append({"id": pid, "handle": 4 * pid, "modules": modules,
                              "memoryCounters": {"WorkingSetSize": rng.randint(1, 512) << 20},
                              "times": {"creation": 133500000000000000 + pid * 10_000_000, "exit": 0,
                                        "kernel": rng.randint(0, 10**9), "user": rng.randint(0, 10**9)}})
    drivers = sorted(rng.sample(DRIVERS, rng.randint(1, 4)) + ["ext4"])
    capture = {"format": "ruroviz-snapshot", "version": 1, "capturedAt": "2026-12-22T11:00:00Z",
               "system": {"pathSeparator": "/"}, "processes": processes,
               "drivers": [{"imageBase": 0, "baseName": d,
                            "fileName": f"/lib/modules/6.1.0-{index}-amd64/kernel/{d}.ko"} for d in drivers]}
    return capture, {"modules": truth_modules, "programs": truth_programs, "drivers": set(drivers),
                     "processes": len(processes)}


def start_exporter(exporter, capture_file, log_file):
    """An exporter on a port the system picks on loopback; the process and its port."""
    log = open(log_file, "w+")
    process = subprocess.Popen([exporter, "--web.listen-address=127.0.0.1:0", f"--snapshot={capture_file}",
                                "--collector.modules", "--groups.expect=sshd,postgres"],
                               stdout=subprocess.DEVNULL, stderr=log)
    return process, log


def port_of(process, log, deadline):
    while time.time() < deadline:
        log.seek(0)
        match = re.search(r"\(port (\d+)\)", log.read())
        if match:
            return int(match.group(1))
        if process.poll() is not None:
            log.seek(0)
            sys.exit(f"an exporter ended: {log.read()}")
        time.sleep(0.05)
    sys.exit("an exporter did not listen")


def listens(process, port, deadline):
    """Whether the process listens on the port before it ends or the deadline passes."""
    while time.time() < deadline and process.poll() is None:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def query(port, promql):
    url = f"http://127.0.0.1:{port}/api/v1/query?" + urllib.parse.urlencode({"query": promql})
    with urllib.request.urlopen(url, timeout=10) as answer:
        body = json.load(answer)
    if body.get("status") != "success":
        raise RuntimeError(f"{promql}: {body}")
    return body["data"]["result"]


def readme_recipes(path):
    """The README's PromQL lines, a query that goes on over indented lines joined."""
    with open(path) as readme:
        blocks = re.findall(r"```promql\n(.*?)```", readme.read(), re.S)
    recipes = []
    for line in "\n".join(blocks).splitlines():
        if line.startswith(" ") and recipes:
            recipes[-1] += " " + line.strip()
        elif line.strip() and not line.startswith("#"):
            recipes.append(line.strip())
    return {" ".join(recipe.split()) for recipe in recipes}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exporter")
    parser.add_argument("--hosts", type=int, default=50)
    parser.add_argument("--seed", type=int, default=26)
    parser.add_argument("--readme")
    args = parser.parse_args()
    if not shutil.which("prometheus"):
        print("prometheus is not installed: skipped (scripts/setup.sh installs it)")
        return 77

    work = tempfile.mkdtemp(prefix="ruroviz-fleet-test.")
    children, logs, failures = [], [], []

    def check(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    try:
        rng = random.Random(args.seed)
        hosts = {}
        for index in range(args.hosts):
            name = f"host-{index:02d}"
            capture, truth = generated_host(rng, index)
            path = os.path.join(work, f"{name}.json")
            with open(path, "w") as out:
                json.dump(capture, out)
            process, log = start_exporter(args.exporter, path, os.path.join(work, f"{name}.log"))
            children.append(process)
            logs.append(log)
            hosts[name] = {"truth": truth, "process": process, "log": log}
        deadline = time.time() + 30
        for host in hosts.values():
            host["port"] = port_of(host["process"], host["log"], deadline)
        instance = {f"127.0.0.1:{h['port']}": name for name, h in hosts.items()}

        config = os.path.join(work, "prometheus.yml")
        with open(config, "w") as out:
            out.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n"
                      "  - job_name: fleet\n    static_configs:\n"
                      f"      - targets: {json.dumps(sorted(instance))}\n")
        prometheus_log = open(os.path.join(work, "prometheus.log"), "w+")
        logs.append(prometheus_log)
        # Prometheus cannot be told to pick its own port and say it; a free one is taken, and
        # taken again if another process won it meanwhile.
        for _ in range(3):
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                prometheus_port = probe.getsockname()[1]
            prometheus = subprocess.Popen(
                ["prometheus", f"--config.file={config}", f"--storage.tsdb.path={work}/data",
                 f"--web.listen-address=127.0.0.1:{prometheus_port}"],
                stdout=prometheus_log, stderr=subprocess.STDOUT)
            children.append(prometheus)
            if listens(prometheus, prometheus_port, time.time() + 30):
                break

        up = {}
        deadline = time.time() + 60
        started = time.time()
        while time.time() < deadline:
            try:
                up = {r["metric"]["instance"]: r["value"][1] for r in query(prometheus_port, "up")}
                if len(up) == len(hosts) and all(v == "1" for v in up.values()):
                    break
            except (OSError, RuntimeError, ValueError):
                pass
            time.sleep(0.5)
        check(len(up) == len(hosts) and all(v == "1" for v in up.values()),
              f"all {len(hosts)} exporters up == 1 after {time.time() - started:.1f} s "
              f"({sum(v == '1' for v in up.values())} up)")

        asked = []

        def hosts_of(promql):
            asked.append(promql)
            return sorted(instance[r["metric"]["instance"]] for r in query(prometheus_port, promql))

        truths = {name: h["truth"] for name, h in hosts.items()}

        def truly(predicate):
            return sorted(name for name, truth in truths.items() if predicate(truth))

        def answers(promql, expected, what):
            got = hosts_of(promql)
            check(got == expected and 0 < len(expected) < len(hosts),
                  f"{what}: {len(expected)} of {len(hosts)} hosts"
                  + ("" if got == expected else f" (PromQL {promql} says {got}, the captures {expected})"))

        stored = {instance[r["metric"]["instance"]]: int(float(r["value"][1]))
                  for r in query(prometheus_port, "ruroviz_processes")}
        check(stored == {name: t["processes"] for name, t in truths.items()},
              "every host's processes are its capture's")

        # Which hosts load a module, by name or by a pattern over every version of it.
        answers('count by (instance) (ruroviz_module_processes{module="' + LIB + 'libssl.so.1.1"})',
                truly(lambda t: LIB + "libssl.so.1.1" in t["modules"]), "which hosts load libssl.so.1.1")
        answers('count by (instance) (ruroviz_module_processes{module=~".*/libssl\\\\.so.*"} > 0)',
                truly(lambda t: any(re.fullmatch(r".*/libssl\.so.*", m) for m in t["modules"])),
                "which hosts load any libssl")
        answers('count by (instance) (ruroviz_module_processes{module="' + LIB + 'libgnutls.so.30"})',
                truly(lambda t: LIB + "libgnutls.so.30" in t["modules"]), "which hosts load libgnutls (a plugin)")
        # How many processes map it on each host.
        stored = {instance[r["metric"]["instance"]]: int(float(r["value"][1])) for r in
                  query(prometheus_port, 'ruroviz_module_processes{module="' + LIB + 'libssl.so.3"}')}
        expected = {name: t["modules"][LIB + "libssl.so.3"] for name, t in truths.items()
                    if LIB + "libssl.so.3" in t["modules"]}
        check(stored == expected, f"the processes that map libssl.so.3, host by host ({len(expected)} hosts)")
        # Every version of it across the fleet, and the hosts of each.
        versions_query = 'count by (module) (ruroviz_module_processes{module=~".*/libssl\\\\.so.*"})'
        versions = {r["metric"]["module"]: int(float(r["value"][1])) for r in query(prometheus_port, versions_query)}
        everywhere = {m for t in truths.values() for m in t["modules"] if re.fullmatch(r".*/libssl\.so.*", m)}
        check(versions == {m: sum(m in t["modules"] for t in truths.values()) for m in everywhere},
              f"the hosts per libssl version: {versions}")

        # Which hosts lack a process, whatever its executable became since it started ...
        for program in ("sshd", "nginx", "java"):
            answers(f'ruroviz_build_info unless on (instance) '
                    f'ruroviz_group_processes{{name=~"{program}( \\\\(deleted\\\\))?"}} > 0',
                    truly(lambda t: not {program, program + DELETED} & t["programs"]),
                    f"which hosts lack {program} (absent, 0 or replaced)")
        # ... an expected group reports 0 where none runs under its name ...
        answers('ruroviz_group_processes{name="sshd"} == 0',
                truly(lambda t: "sshd" not in t["programs"]), "which hosts run no sshd by its name (expected: 0)")
        answers('ruroviz_group_processes{name="postgres"} == 0',
                truly(lambda t: "postgres" not in t["programs"]), "which hosts lack postgres (expected: 0)")
        # ... and which run one that an upgrade replaced, or map a replaced library: a restart due.
        answers('count by (instance) (ruroviz_group_processes{name=~".* \\\\(deleted\\\\)"} > 0)',
                truly(lambda t: any(p.endswith(DELETED) for p in t["programs"])),
                "which hosts run a program replaced since it started")
        answers('count by (instance) (ruroviz_module_processes{module=~".*/libssl\\\\.so.* \\\\(deleted\\\\)"})',
                truly(lambda t: any(re.fullmatch(r".*/libssl\.so.* \(deleted\)", m) for m in t["modules"])),
                "which hosts map a replaced libssl")

        # Which hosts load a driver.
        for driver in ("nvidia", "zfs"):
            answers(f'count by (instance) (ruroviz_driver_info{{name="{driver}"}})',
                    truly(lambda t: driver in t["drivers"]), f"which hosts load the driver {driver}")
        answers('ruroviz_build_info unless on (instance) ruroviz_driver_info{name="nvidia"}',
                truly(lambda t: "nvidia" not in t["drivers"]), "which hosts lack the driver nvidia")
        # Hosts whose drivers and programs disagree: the driver without its daemon.
        answers('count by (instance) (ruroviz_driver_info{name="nvidia"}) '
                'unless on (instance) ruroviz_group_processes{name="nvidia-persistenced"} > 0',
                truly(lambda t: "nvidia" in t["drivers"] and "nvidia-persistenced" not in t["programs"]),
                "which hosts load nvidia but run no nvidia-persistenced")

        if args.readme:
            recipes = readme_recipes(args.readme)
            for promql in asked + [versions_query]:
                if re.search(r'"sshd|"nvidia"|libssl|name=~"\.\* ', promql):
                    check(" ".join(promql.split()) in recipes, f"the README gives {promql}")

        capped = query(prometheus_port, "sum(ruroviz_series_capped)")
        check(capped and float(capped[0]["value"][1]) == 0, "nothing capped on any host")
    finally:
        for child in children:
            child.terminate()
        for child in children:
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        for log in logs:
            log.close()
        if failures:
            print(f"kept for a look: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
