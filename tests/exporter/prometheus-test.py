#!/usr/bin/env python3
"""ruroviz-exporter under a real Prometheus: exporters on two captures (Windows and Linux)
and on the live system, one of them behind TLS and basic authentication, scraped by Debian's
prometheus on loopback ports; the stored series must say what the captures hold. Every body
passes `promtool check metrics` (lint included). Bad input ends the exporter with status 2
before a port is opened.

    prometheus-test.py EXPORTER DEMO_CAPTURE

Exits 77 (skipped) where prometheus, promtool or openssl is missing.
"""
import base64
import gzip
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

EXPORTER, DEMO = sys.argv[1], sys.argv[2]
for tool in ("prometheus", "promtool", "openssl"):
    if not shutil.which(tool):
        print(f"{tool} is not installed: skipped (scripts/setup.sh installs it)")
        sys.exit(77)

WORK = tempfile.mkdtemp(prefix="ruroviz-exporter-test.")
CHILDREN = []
FAILURES = []

# python3 -c "import crypt; print(crypt.crypt('s3cret', crypt.mksalt(crypt.METHOD_BLOWFISH, rounds=16)))"
HASH = "$2b$04$EK3yCCJ4o1zhLVaYYTw4XOQDGmLR5no8rSYhZX0Ea7FCNy3ZnnALC"
USER, PASSWORD = "prometheus", "s3cret"


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        FAILURES.append(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_exporter(*flags):
    """An exporter on a free loopback port; its port once it listens."""
    port = free_port()
    log = open(os.path.join(WORK, f"exporter-{port}.log"), "w+")
    process = subprocess.Popen([EXPORTER, f"--web.listen-address=127.0.0.1:{port}", *flags],
                               stdout=subprocess.DEVNULL, stderr=log)
    CHILDREN.append(process)
    deadline = time.time() + 20
    while time.time() < deadline:
        if process.poll() is not None:
            log.seek(0)
            sys.exit(f"the exporter ended: {log.read()}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return port
        except OSError:
            time.sleep(0.1)
    sys.exit("the exporter did not listen")


def get(url, headers=None, context=None, method="GET"):
    request = urllib.request.Request(url, headers=headers or {}, method=method)
    try:
        with urllib.request.urlopen(request, timeout=30, context=context) as answer:
            return answer.status, dict(answer.headers), answer.read()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read()


def promtool_accepts(body, what):
    result = subprocess.run(["promtool", "check", "metrics"], input=body, capture_output=True)
    check(result.returncode == 0 and not result.stdout.strip() and not result.stderr.strip(),
          f"promtool check metrics finds nothing in {what}"
          + (f": {result.stdout.decode()}{result.stderr.decode()}" if result.returncode else ""))


def linux_capture():
    """A Linux host: sshd twice, nginx thrice with libssl, cron, three kernel threads."""
    processes = []
    pid = 100

    def full(path, libraries=(), count=1):
        nonlocal pid
        for _ in range(count):
            pid += 1
            modules = [{"handle": 4096, "fileName": path}]
            modules += [{"handle": 8192 * (i + 1), "fileName": lib} for i, lib in enumerate(libraries)]
            processes.append({"id": pid, "handle": 4 * pid, "modules": modules,
                              "memoryCounters": {"WorkingSetSize": 1 << 20},
                              "times": {"creation": 133500000000000000 + pid, "exit": 0,
                                        "kernel": 10_000_000, "user": 20_000_000}})

    full("/usr/sbin/sshd", ["/usr/lib/x86_64-linux-gnu/libc.so.6"], 2)
    full("/usr/sbin/nginx", ["/usr/lib/x86_64-linux-gnu/libc.so.6",
                             "/usr/lib/x86_64-linux-gnu/libssl.so.3"], 3)
    full("/usr/sbin/cron", ["/usr/lib/x86_64-linux-gnu/libc.so.6"])
    for i, name in enumerate(["kthreadd", "kworker/0:1", "ksoftirqd/0"]):
        processes.append({"id": 2 + i * 10, "handle": 8 + 4 * i, "imageName": name,
                          "native": {"basicInformation": {"UniqueProcessId": 2 + i * 10,
                                                          "InheritedFromUniqueProcessId": 0 if i == 0 else 2}}})
    drivers = [{"imageBase": 0, "baseName": "ext4", "fileName": "/lib/modules/6.1.0/kernel/fs/ext4/ext4.ko"},
               {"imageBase": 0, "baseName": "e1000e", "fileName": "/lib/modules/6.1.0/kernel/drivers/net/e1000e.ko"}]
    return {"format": "ruroviz-snapshot", "version": 1, "capturedAt": "2026-12-22T11:00:00Z",
            "system": {"pathSeparator": "/"}, "processes": processes, "drivers": drivers}


def tree_name(process, separator):
    """The name the tree gives a process of a capture."""
    modules = process.get("modules")
    if modules is not None:
        path = modules[0]["fileName"] if modules else ""
        path = path[4:] if path.startswith("\\??\\") else path
        return path.rsplit(separator, 1)[-1]
    image = process.get("imageName", "")
    name = image.rsplit(separator, 1)[-1] if image.startswith(separator) else image
    return name or "System"


def expected_groups(capture):
    separator = capture.get("system", {}).get("pathSeparator", "\\")
    counts = {}
    for process in capture["processes"]:
        if not process.get("handle"):
            continue
        name = tree_name(process, separator)
        parent = process.get("native", {}).get("basicInformation", {}).get("InheritedFromUniqueProcessId", 0)
        if (separator == "/" and process.get("modules") is None and not name.startswith("/")
                and (parent == 2 or (process["id"] == 2 and parent == 0))):
            name = "[kernel]"
        counts[name] = counts.get(name, 0) + 1
    return counts


def bad_input_ends_before_listening():
    port = free_port()
    bad_snapshot = os.path.join(WORK, "bad.json")
    with open(bad_snapshot, "w") as out:
        out.write('{"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": "one"}]}')
    bad_config = os.path.join(WORK, "bad.yml")
    with open(bad_config, "w") as out:
        out.write("tls_server_config:\n  cert_file: x.crt\n  key_file: x.key\n  client_auth_type: Maybe\n")
    for flags, message in (
            ([f"--snapshot={bad_snapshot}"], f"{bad_snapshot}: processes[0].id: expected an unsigned integer"),
            ([f"--web.config.file={bad_config}"], f"{bad_config}: tls_server_config.client_auth_type: unknown value 'Maybe'"),
            (["--web.config.file=" + os.path.join(WORK, "none.yml")], "none.yml: cannot read")):
        result = subprocess.run([EXPORTER, f"--web.listen-address=127.0.0.1:{port}", *flags],
                                capture_output=True, text=True, timeout=20)
        check(result.returncode == 2 and message in result.stderr,
              f"{' '.join(flags)}: exit 2 naming the file and the member ({result.stderr.strip()})")
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        busy = taken.getsockname()[1]
        result = subprocess.run([EXPORTER, f"--web.listen-address=127.0.0.1:{busy}"],
                                capture_output=True, text=True, timeout=20)
    check(result.returncode == 2 and "in use" in result.stderr,
          f"a port in use is said so ({result.stderr.strip()})")


def make_tls():
    key, cert = os.path.join(WORK, "server.key"), os.path.join(WORK, "server.crt")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    config = os.path.join(WORK, "web.yml")
    with open(config, "w") as out:
        out.write(f"tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                  f"basic_auth_users:\n  {USER}: {HASH}\n")
    return config, cert


def make_client_certificates():
    """A CA of the test's own and a client certificate it signed."""
    paths = {name: os.path.join(WORK, name) for name in
             ("ca.key", "ca.crt", "client.key", "client.csr", "client.crt")}
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=test CA",
        "-keyout", paths["ca.key"], "-out", paths["ca.crt"])
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=prometheus",
        "-keyout", paths["client.key"], "-out", paths["client.csr"])
    run("x509", "-req", "-in", paths["client.csr"], "-CA", paths["ca.crt"], "-CAkey", paths["ca.key"],
        "-CAcreateserial", "-days", "1", "-out", paths["client.crt"])
    return paths


def client_certificates_are_checked(cert):
    paths = make_client_certificates()
    config = os.path.join(WORK, "web-clients.yml")
    with open(config, "w") as out:
        out.write(f"tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                  f"  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n")
    port = start_exporter(f"--web.config.file={config}", "--snapshot=" + DEMO)
    url = f"https://127.0.0.1:{port}/metrics"
    bare = ssl.create_default_context(cafile=cert)
    try:
        get(url, context=bare)
        refused = False
    except (ssl.SSLError, ConnectionError, urllib.error.URLError):
        refused = True
    check(refused, "client certificates required: a client without one is refused")
    stranger = ssl.create_default_context(cafile=cert)
    stranger.load_cert_chain(cert, os.path.join(WORK, "server.key"))  # not signed by the CA
    try:
        get(url, context=stranger)
        refused = False
    except (ssl.SSLError, ConnectionError, urllib.error.URLError):
        refused = True
    check(refused, "client certificates required: one the CA did not sign is refused")
    known = ssl.create_default_context(cafile=cert)
    known.load_cert_chain(paths["client.crt"], paths["client.key"])
    check(get(url, context=known)[0] == 200, "client certificates required: the CA's client: 200")


def query(prometheus, promql):
    url = f"http://127.0.0.1:{prometheus}/api/v1/query?" + urllib.parse.urlencode({"query": promql})
    status, _, body = get(url)
    answer = json.loads(body)
    if status != 200 or answer.get("status") != "success":
        raise RuntimeError(f"{promql}: {body[:300]}")
    return answer["data"]["result"]


def value_of(prometheus, promql):
    result = query(prometheus, promql)
    return float(result[0]["value"][1]) if len(result) == 1 else None


def main():
    bad_input_ends_before_listening()

    linux = linux_capture()
    linux_file = os.path.join(WORK, "linux.json")
    with open(linux_file, "w") as out:
        json.dump(linux, out)
    with open(DEMO) as demo_file:
        demo = json.load(demo_file)
    web_config, cert = make_tls()

    windows_port = start_exporter(f"--snapshot={DEMO}")
    linux_port = start_exporter(f"--snapshot={linux_file}", "--collector.modules",
                                "--groups.expect=postgres,sshd")
    live_port = start_exporter("--collector.process.top=3")
    secure_port = start_exporter(f"--web.config.file={web_config}", f"--snapshot={linux_file}")

    # The bodies, as promtool reads them.
    for name, port in (("windows", windows_port), ("linux", linux_port), ("live", live_port)):
        status, headers, body = get(f"http://127.0.0.1:{port}/metrics")
        check(status == 200 and headers.get("Content-Type", "").startswith("text/plain; version=0.0.4"),
              f"{name}: /metrics answers 200 in the text format 0.0.4")
        promtool_accepts(body, f"the {name} exporter's body")

    # TLS and basic authentication.
    context = ssl.create_default_context(cafile=cert)
    secure = f"https://127.0.0.1:{secure_port}/metrics"
    good = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
    wrong = "Basic " + base64.b64encode(f"{USER}:wrong".encode()).decode()
    check(get(secure, context=context)[0] == 401, "TLS: no password: 401")
    check(get(secure, {"Authorization": wrong}, context)[0] == 401, "TLS: a wrong password: 401")
    status, _, body = get(secure, {"Authorization": good}, context)
    check(status == 200, "TLS: the right password: 200")
    promtool_accepts(body, "the TLS exporter's body")
    status, _, body = get(f"https://127.0.0.1:{secure_port}/capture", {"Authorization": good}, context)
    check(status == 200 and json.loads(body)["format"] == "ruroviz-snapshot",
          "TLS: /capture behind authentication is the capture")

    client_certificates_are_checked(cert)

    # The server's manners.
    check(get(f"http://127.0.0.1:{live_port}/metrics", method="POST")[0] == 405, "POST: 405")
    status, headers, body = get(f"http://127.0.0.1:{live_port}/metrics", method="HEAD")
    check(status == 200 and body == b"" and int(headers["Content-Length"]) > 0, "HEAD: the head alone")
    status, headers, body = get(f"http://127.0.0.1:{live_port}/capture", {"Accept-Encoding": "gzip"})
    check(status == 200 and headers.get("Content-Encoding") == "gzip"
          and json.loads(gzip.decompress(body))["format"] == "ruroviz-snapshot",
          "loopback: /capture is the live capture, gzipped as asked")
    status, _, body = get(f"http://127.0.0.1:{live_port}/")
    check(status == 200 and b'href="/metrics"' in body and b'href="/capture"' in body,
          "/ links the metrics and the capture")
    check(get(f"http://127.0.0.1:{live_port}/nothing")[0] == 404, "another path: 404")

    # Prometheus scrapes them all.
    prometheus_port = free_port()
    password_file = os.path.join(WORK, "password")
    with open(password_file, "w") as out:
        out.write(PASSWORD)
    config = os.path.join(WORK, "prometheus.yml")
    with open(config, "w") as out:
        out.write(f"""global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: windows
    static_configs: [{{targets: ["127.0.0.1:{windows_port}"]}}]
  - job_name: linux
    static_configs: [{{targets: ["127.0.0.1:{linux_port}"]}}]
  - job_name: live
    static_configs: [{{targets: ["127.0.0.1:{live_port}"]}}]
  - job_name: secure
    scheme: https
    tls_config: {{ca_file: {cert}}}
    basic_auth: {{username: {USER}, password_file: {password_file}}}
    static_configs: [{{targets: ["127.0.0.1:{secure_port}"]}}]
""")
    prometheus_log = open(os.path.join(WORK, "prometheus.log"), "w+")
    CHILDREN.append(subprocess.Popen(
        ["prometheus", f"--config.file={config}", f"--storage.tsdb.path={WORK}/data",
         f"--web.listen-address=127.0.0.1:{prometheus_port}"],
        stdout=prometheus_log, stderr=subprocess.STDOUT))
    deadline = time.time() + 90
    up = {}
    while time.time() < deadline:
        try:
            up = {r["metric"]["job"]: r["value"][1] for r in query(prometheus_port, "up")}
            if len(up) == 4 and all(v == "1" for v in up.values()):
                break
        except (OSError, RuntimeError, ValueError):
            pass
        time.sleep(0.5)
    check(len(up) == 4 and all(v == "1" for v in up.values()), f"every target up == 1 ({up})")
    time.sleep(2)  # a scrape or two more

    for job, capture in (("windows", demo), ("linux", linux)):
        groups = expected_groups(capture)
        stored = {r["metric"]["name"]: float(r["value"][1])
                  for r in query(prometheus_port, f'ruroviz_group_processes{{job="{job}"}}')}
        unexpected = {k: v for k, v in stored.items() if v != 0}
        check(unexpected == {k: float(v) for k, v in groups.items()},
              f"{job}: the processes per group are the capture's ({groups})")
        drivers = capture["drivers"]
        first = drivers[0]
        check(value_of(prometheus_port, f'ruroviz_driver_info{{job="{job}",name="{first["baseName"]}"}}') == 1,
              f"{job}: the driver {first['baseName']} is there")
        check(value_of(prometheus_port, f'ruroviz_drivers{{job="{job}"}}') == len(drivers),
              f"{job}: {len(drivers)} drivers")
        check(value_of(prometheus_port, f'ruroviz_processes{{job="{job}"}}') == len(capture["processes"]),
              f"{job}: {len(capture['processes'])} processes")

    check(value_of(prometheus_port, 'ruroviz_module_processes{job="linux",module="/usr/lib/x86_64-linux-gnu/libssl.so.3"}') == 3,
          "linux: three processes map libssl")
    check(value_of(prometheus_port, 'ruroviz_group_processes{job="linux",name="postgres"}') == 0,
          "linux: the expected postgres reports 0")
    check(value_of(prometheus_port, 'ruroviz_group_cpu_seconds_total{job="linux",name="nginx",mode="user"}') == 6,
          "linux: nginx's user CPU seconds are its three processes' 2 s")
    # The README's recipes.
    loading = query(prometheus_port, 'count by (instance) (ruroviz_module_processes{module=~".*/libssl\\\\.so.*"} > 0)')
    check([r["metric"]["instance"] for r in loading] == [f"127.0.0.1:{linux_port}"],
          "which hosts load libssl: the Linux capture's exporter alone")
    lacking = query(prometheus_port, 'ruroviz_build_info unless on (instance) ruroviz_group_processes{name="sshd"} > 0')
    check(sorted(r["metric"]["job"] for r in lacking) == ["live", "windows"] or
          sorted(r["metric"]["job"] for r in lacking) == ["windows"],
          "which hosts lack sshd: not the Linux captures")
    check((value_of(prometheus_port, 'ruroviz_processes{job="live"}') or 0) > 0,
          "live: the live system's processes")
    check((value_of(prometheus_port, 'ruroviz_group_processes{job="live",name="ruroviz-exporter"}') or 0) >= 1,
          "live: the exporters among them")
    check(len(query(prometheus_port, 'ruroviz_process_info{job="live"}')) == 3,
          "live: three processes with series of their own")
    check(value_of(prometheus_port, 'sum(ruroviz_series_capped)') == 0, "nothing capped")


try:
    main()
finally:
    for child in CHILDREN:
        child.terminate()
    for child in CHILDREN:
        try:
            child.wait(timeout=10)
        except subprocess.TimeoutExpired:
            child.kill()
    if FAILURES:
        print(f"kept for a look: {WORK}")
    else:
        shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if FAILURES else 0)
