#!/usr/bin/env python3
"""The long monkey: random taps and drags (seeded) over every scene, for two
hours of virtual time by default, run twice with the same seed: once in the
optimised build, which gives the memory figure, and once in the sanitizer
build, which looks for crashes and memory faults.

    scripts/monkey.py [--seed N] [--seconds 7200] [--preset asan]
                      [--memory-preset default] [--keep DIR] [--no-build]

It builds the program of both presets (cmake --preset, then the
drawing-school target), runs `monkey SEED SECONDS` from a cold start in the
headless runner of each, one after the other, and checks:
  - each run ends normally (no crash), and the sanitizers report nothing;
  - no error line ("E/...") is written;
  - every scene of the game is entered;
  - both runs took the same way (the same end line: taps, drags, scenes):
    the runner is deterministic, whatever the build and wherever memory lands;
  - memory is flat in the optimised run: the resident size after the first
    ten minutes and after the last ten minutes (at the end) differ by at most
    5 %. The sanitizer run's resident size is printed but not judged: its
    allocator's quarantine of freed blocks makes it swing by 6-8 % between
    reports with no trend.
It prints what it saw and the wall time each run took, and exits 1 when a
check fails. The runs' output (stdout, stderr, the script, the shots) stays in
--keep DIR (one folder per preset), else in a temporary folder that is named
on failure.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCENES = ["LoadingLayer", "HelloWorld", "SelectScene_1", "SelectScene_2", "IearnDrawingScene",
          "ColourAndFreeDrawingScene", "PhotoScene"]
TROUBLE = re.compile(r"^E/|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:", re.M)
MEMORY = re.compile(r"^monkey: (\d+) s, resident (\d+) kB, pictures (\d+) kB$", re.M)
FLAT_PERCENT = 5


def build(root, preset):
    subprocess.run(["cmake", "--preset", preset], cwd=root, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", preset, "--target", "drawing-school"], cwd=root, check=True,
                   stdout=subprocess.DEVNULL)


def run(exe, work, seed, seconds):
    """One cold-start run of the monkey; returns (status, stdout, stderr, wall seconds)."""
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "script.txt")
    with open(script, "w") as f:
        f.write(f"monkey {seed} {seconds}\n")
    out_path, err_path = os.path.join(work, "stdout"), os.path.join(work, "stderr")
    start = time.monotonic()
    with open(out_path, "w") as out, open(err_path, "w") as err:
        status = subprocess.run([exe, "--headless", "--script", script, "--out", os.path.join(work, "shots")],
                                stdout=out, stderr=err).returncode
    wall = time.monotonic() - start
    return status, open(out_path).read(), open(err_path, errors="replace").read(), wall


def common_problems(preset, status, out, err):
    """What either run must not show: a crash, an error or sanitizer line, a scene never entered."""
    problems = []
    if status != 0:
        problems.append(f"{preset}: the run ended with status {status}")
    trouble = [line for line in err.splitlines() if TROUBLE.search(line)]
    if trouble:
        problems.append(f"{preset}: {len(trouble)} error or sanitizer lines, the first: {trouble[0]}")
    entered = {line[7:] for line in out.splitlines() if line.startswith("scene: ")}
    missing = [s for s in SCENES if s not in entered]
    if missing:
        problems.append(f"{preset}: never entered: " + ", ".join(missing))
    return problems


def memory_series(out):
    return [(int(m.group(1)), int(m.group(2)), int(m.group(3))) for m in MEMORY.finditer(out)]


def end_line(out):
    lines = [line for line in out.splitlines() if line.startswith("monkey: seed")]
    return lines[-1] if lines else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seconds", type=int, default=7200)
    ap.add_argument("--preset", default="asan", help="the sanitizer build (crashes, reports, error lines)")
    ap.add_argument("--memory-preset", default="default", help="the optimised build (the memory figure)")
    ap.add_argument("--keep", help="folder for the runs' output (default: a temporary one)")
    ap.add_argument("--no-build", action="store_true", help="use the programs as they are built")
    a = ap.parse_args()
    if a.seconds < 1200:
        sys.exit("monkey: --seconds must be at least 1200 (memory is compared over ten-minute ends)")
    if a.preset == a.memory_preset:
        sys.exit("monkey: --preset and --memory-preset name the same build; give two")

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not a.no_build:
        build(root, a.memory_preset)
        build(root, a.preset)
    work = a.keep or tempfile.mkdtemp(prefix="ds-monkey-")
    os.makedirs(work, exist_ok=True)
    print(f"monkey: seed {a.seed}, {a.seconds} s of virtual time, {a.memory_preset} build for memory, "
          f"{a.preset} build for faults; output in {work}", flush=True)

    problems, ends = [], {}
    for preset, judged in ((a.memory_preset, True), (a.preset, False)):
        exe = os.path.join(root, "build", preset, "drawing-school")
        status, out, err, wall = run(exe, os.path.join(work, preset), a.seed, a.seconds)
        problems += common_problems(preset, status, out, err)
        reports = memory_series(out)
        resident = [(t, kb) for t, kb, _ in reports]
        first = next((kb for t, kb in resident if t == 600), None)
        last = resident[-1] if resident else None
        if first is None or last is None or last[0] != a.seconds:
            problems.append(f"{preset}: the memory reports at 600 s and at the end are missing")
        else:
            change = (last[1] - first) / first * 100
            note = "" if judged else " (not judged: the sanitizer's allocator)"
            print(f"monkey: {preset}: resident {first} kB after 600 s, {last[1]} kB after {last[0]} s "
                  f"({change:+.1f} %){note}; every ten minutes: " + " ".join(str(kb) for _, kb in resident))
            print(f"monkey: {preset}: of it the texture cache's pictures (kB): " +
                  " ".join(str(p) for _, _, p in reports))
            if judged and abs(change) > FLAT_PERCENT:
                problems.append(f"{preset}: memory grew by {change:+.1f} % (at most {FLAT_PERCENT} %)")
        ends[preset] = end_line(out)
        print(f"monkey: {preset}: {ends[preset] or 'no end line'}")
        print(f"monkey: {preset}: wall time {wall / 60:.1f} min", flush=True)
    if ends[a.memory_preset] != ends[a.preset]:
        problems.append(f"the same seed went two ways: {a.memory_preset} and {a.preset} end lines differ")

    if problems:
        for p in problems:
            print("monkey: FAILED: " + p)
        sys.exit(1)
    print("monkey: passed")
    if not a.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
