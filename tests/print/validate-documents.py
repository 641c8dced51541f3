#!/usr/bin/env python3
"""Every JSON document ruroviz-print writes, validated against its schema in docs/.

    validate-documents.py PRINTER SOURCE_DIR

The documents: the demo snapshot and the test fixtures as they are; the tree, --find and
--pid documents of the demo; a diff of two snapshots; names with every control character,
DEL, C1, bidirectional formatting characters and backslashes; and the live system, with a
running process whose executable's name holds an escape, broken UTF-8 and U+202E: its tree,
its --find, its capture (to a file and to standard output) and a diff against it. The
validator is python3-jsonschema's Draft 2020-12 (scripts/setup.sh installs it)."""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import jsonschema
except ImportError:
    print("validate-documents: python3-jsonschema is missing (scripts/setup.sh installs it)")
    sys.exit(1)

printer, source = sys.argv[1], sys.argv[2]
schemas = {}
for name in ("snapshot", "tree", "find", "diff"):
    with open(os.path.join(source, "docs", f"ruroviz-{name}.schema.json"), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    schemas[f"ruroviz-{name}"] = jsonschema.Draft202012Validator(schema)

failures = []
checked = 0


def validate(label, text, expected_format):
    global checked
    try:
        document = json.loads(text)
    except ValueError as error:
        failures.append(f"{label}: no JSON: {error}")
        return
    if document.get("format") != expected_format:
        failures.append(f"{label}: format {document.get('format')!r}, expected {expected_format}")
        return
    for error in schemas[expected_format].iter_errors(document):
        path = "/".join(str(part) for part in error.absolute_path)
        failures.append(f"{label}: {path}: {error.message[:300]}")
    checked += 1


def run(label, args, expected_format, statuses=(0,)):
    result = subprocess.run([printer, *args], capture_output=True, timeout=300)
    if result.returncode not in statuses:
        failures.append(f"{label}: exit {result.returncode}: {result.stderr[:500]!r}")
        return None
    validate(label, result.stdout.decode("utf-8"), expected_format)
    return result.stdout


def snapshot(processes, drivers="[]"):
    return ('{"format": "ruroviz-snapshot", "version": 1, "capturedAt": "2026-12-25T12:00:00Z", '
            f'"processes": {processes}, "drivers": {drivers}}}')


# Every C0 control, DEL, C1, the bidirectional formatting characters, quotes, backslashes.
hostile_chars = "".join(chr(c) for c in range(1, 0x20)) + "\x7f" + "".join(
    chr(c) for c in range(0x80, 0xA0)) + "\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e" \
    "\u2066\u2067\u2068\u2069" + '"\\x1B\\u009B C:\\windows\\syswow64\\ucrtbase.dll'
hostile_name = json.dumps("C:\\evil" + hostile_chars + ".exe")

work = tempfile.mkdtemp(prefix="ruroviz-validate-")
try:
    demo = os.path.join(source, "data", "demo-snapshot.json")
    fixtures = [demo] + sorted(glob.glob(os.path.join(source, "tests", "snapshot", "data", "*.json")))
    for path in fixtures:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        validate(os.path.relpath(path, source), text, json.loads(text)["format"])

    hostile = os.path.join(work, "hostile.json")
    with open(hostile, "w", encoding="utf-8") as f:
        f.write(snapshot(
            '[{"id": 18446744073709551615, "handle": 9007199254740993, "modules": ['
            f'{{"handle": 18446744073709551614, "fileName": {hostile_name}, '
            '"info": {"lpBaseOfDll": 18446744073709551614, "SizeOfImage": 4096}}]}]',
            f'[{{"imageBase": 18446744073709551615, "baseName": {hostile_name}, '
            f'"fileName": {hostile_name}}}]'))
    older = os.path.join(work, "older.json")
    with open(older, "w", encoding="utf-8") as f:
        f.write(snapshot('[{"id": 8, "handle": 4, "modules": [{"handle": 4096, '
                         '"fileName": "C:\\\\app.exe"}]}]'))

    for label, path in (("demo", demo), ("hostile", hostile)):
        run(f"{label} tree", ["--snapshot", path, "--format", "json"], "ruroviz-tree")
        run(f"{label} find", ["--snapshot", path, "--find", "e", "--format", "json"], "ruroviz-find")
        run(f"{label} find nothing", ["--snapshot", path, "--find", "\x01absent", "--format", "json"],
            "ruroviz-find", statuses=(1,))
    run("demo --pid", ["--snapshot", demo, "--pid", "126", "--format", "json"], "ruroviz-tree")
    run("demo find -i", ["--snapshot", demo, "--find", "NOTEPAD", "-i", "--format", "json"],
        "ruroviz-find")
    run("diff", ["--diff", older, hostile, "--format", "json"], "ruroviz-diff", statuses=(1,))
    run("diff of demo", ["--diff", demo, older, "--format", "json"], "ruroviz-diff", statuses=(1,))
    run("no diff", ["--diff", demo, demo, "--format", "json"], "ruroviz-diff")

    # A live process with a hostile name: an escape, a byte that is no UTF-8, U+202E.
    name = os.fsdecode(b"evil\x1b[2J\xff\xe2\x80\xaegpj")
    program = os.path.join(work, name)
    shutil.copy(shutil.which("sleep"), program)
    child = subprocess.Popen([program, "30"])
    try:
        time.sleep(0.2)
        live = run("live tree", ["--format", "json"], "ruroviz-tree")
        if live is not None and b"evil\\u001b[2J\xef\xbf\xbd\\u202Egpj" not in live:
            failures.append("live tree: the hostile process is not in it as expected")
        run("live find", ["--find", "evil", "--format", "json"], "ruroviz-find")
        capture = os.path.join(work, "live.json")
        result = subprocess.run([printer, "--capture", capture], capture_output=True, timeout=300)
        if result.returncode != 0:
            failures.append(f"live capture: exit {result.returncode}: {result.stderr[:500]!r}")
        else:
            with open(capture, encoding="utf-8") as f:
                validate("live capture", f.read(), "ruroviz-snapshot")
            run("replayed live capture", ["--snapshot", capture, "--format", "json"], "ruroviz-tree")
            run("live diff", ["--diff", capture, "--format", "json"], "ruroviz-diff", statuses=(0, 1))
        run("live capture to standard output", ["--capture", "-"], "ruroviz-snapshot")
    finally:
        child.kill()
        child.wait()
finally:
    shutil.rmtree(work)

for failure in failures:
    print("validate-documents:", failure)
print(f"validate-documents: {checked} documents valid, {len(failures)} failures")
sys.exit(1 if failures else 0)
