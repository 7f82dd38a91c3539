#!/usr/bin/env python3
"""Checks that every header stands alone and that no include points upwards.

    scripts/check-headers.py BUILD_DIR     (a configured build: its compile_commands.json)

1. Layering, from the include lines alone:
   - the engine (engine/) includes nothing of the game, the hosts, the tools
     or the tests; and within the engine a module includes only the modules
     below it (base < render < io < scene/actions/input/ui/studio; audio and
     jni sit on base and io only);
   - the game (shell, lessons, colouring, catalogue, gallery, platform)
     includes nothing of the hosts, the tools, the tests or SDL;
   - a module's internals (engine/<module>/detail/) are included by that
     module, its tests and the benchmarks only.
2. Each header compiles alone (its own includes suffice): a file holding only
   `#include "HEADER"`, compiled with the flags of a source file beside it.
   Headers no configured target compiles (host/web under a desktop build) are
   passed over and counted.

Exit 1 with one line per finding (file:line, the rule, how to mend it).
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = ("shell", "lessons", "colouring", "catalogue", "gallery", "platform")
ABOVE_ENGINE = GAME + ("host", "tools", "tests", "bench", "fuzz")
# What each engine module may include (itself always).
ENGINE_RANK = {
    "base": set(),
    "render": {"base"},
    "io": {"base", "render"},
    "scene": {"base", "render", "io", "actions", "input"},
    "actions": {"base", "render", "io", "scene"},
    "input": {"base", "render", "io", "scene"},
    "ui": {"base", "render", "io", "scene", "actions", "input"},
    "studio": {"base", "render", "io", "scene", "actions", "input", "ui"},
    "audio": {"base", "io"},
    "jni": {"base"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def tracked_files():
    out = subprocess.run(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    return sorted(f for f in out if f.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(ROOT, f)))


def layering_findings(files):
    found = []
    for f in files:
        top = f.split("/")[0]
        parts = f.split("/")
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as fh:
            lines = fh.readlines()
        for n, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, inc = m.groups()
            where = f"{f}:{n}"
            if kind == "<":
                if top in GAME and inc.startswith("SDL"):
                    found.append(f"{where}: the game includes <{inc}>: only host/ knows the backend; "
                                 "reach it through an engine interface")
                continue
            itop = inc.split("/")[0]
            if top == "engine" and itop in ABOVE_ENGINE:
                found.append(f"{where}: the engine includes \"{inc}\" ({itop}/ is above it): move what it "
                             "needs into the engine, or let the game hand it in")
            if top in GAME and itop in ("host", "tools", "tests", "bench", "fuzz"):
                found.append(f"{where}: the game includes \"{inc}\" ({itop}/ is above it)")
            if top == "engine" and itop == "engine" and len(parts) > 2 and inc.count("/") >= 2:
                mod, imod = parts[1], inc.split("/")[1]
                if mod in ENGINE_RANK and imod != mod and imod not in ENGINE_RANK[mod]:
                    found.append(f"{where}: engine/{mod} includes \"{inc}\": engine/{imod} is not below "
                                 f"engine/{mod} (allowed: {', '.join(sorted(ENGINE_RANK[mod])) or 'none'})")
            d = re.match(r"engine/([a-z_]+)/detail/", inc)
            if d:
                owner = d.group(1)
                inside = f.startswith(f"engine/{owner}/") or f.startswith(f"tests/engine/{owner}/") or top == "bench"
                if not inside:
                    found.append(f"{where}: \"{inc}\" is internal to engine/{owner}: include its public "
                                 "headers, or move what you need out of detail/")
    return found


def compile_commands(build):
    path = os.path.join(build, "compile_commands.json")
    with open(path) as fh:
        entries = json.load(fh)
    by_dir = {}
    for e in entries:
        src = os.path.relpath(e["file"], ROOT)
        if src.startswith("..") or src.startswith("build"):
            continue
        by_dir.setdefault(os.path.dirname(src), e)
    return by_dir


def flags_for(header, by_dir):
    d = os.path.dirname(header)
    while True:
        if d in by_dir:
            return by_dir[d]
        # A folder of headers only (detail/, tests/support) borrows a source beside it or above.
        siblings = [k for k in by_dir if k.startswith(d + "/")] if d else []
        if siblings:
            return by_dir[sorted(siblings)[0]]
        if not d:
            return None
        d = os.path.dirname(d)


def header_alone(header, entry, scratch):
    args = shlex.split(entry["command"])
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        out.append(a)
    src = os.path.join(scratch, re.sub(r"[^A-Za-z0-9]", "_", header) + ".cpp")
    with open(src, "w") as fh:
        fh.write(f'#include "{header}"\n')
    cmd = out + ["-fsyntax-only", "-Wno-unused-function", "-Wno-unused-const-variable", src]
    r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    if r.returncode == 0:
        return None
    first = next((l for l in r.stderr.splitlines() if "error" in l), r.stderr.strip().splitlines()[:1])
    return f"{header}: does not compile alone ({first}): include what it uses"


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    files = tracked_files()
    findings = layering_findings(files)
    by_dir = compile_commands(build)
    headers = [f for f in files if f.endswith(".h")]
    passed_over = []
    jobs = []
    with tempfile.TemporaryDirectory(prefix="ds-headers-") as scratch:
        with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
            for h in headers:
                entry = flags_for(h, by_dir)
                if entry is None or (h.startswith("host/web/") and "emscripten" not in entry["command"]):
                    passed_over.append(h)
                    continue
                jobs.append(pool.submit(header_alone, h, entry, scratch))
            findings += [r for r in (j.result() for j in jobs) if r]
    for f in findings:
        print("headers: " + f)
    print(f"headers: {len(headers) - len(passed_over)} headers compiled alone, {len(passed_over)} passed over "
          f"(no target of this build compiles them), {len(findings)} finding(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
