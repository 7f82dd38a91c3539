#!/usr/bin/env python3
"""The long monkey: random taps and drags (seeded) over every scene, for two
hours of virtual time by default, in the sanitizer build.

    scripts/monkey.py [--seed N] [--seconds 7200] [--preset asan] [--keep DIR]

It builds the program of the preset (cmake --preset, then the drawing-school
target), runs `monkey SEED SECONDS` from a cold start in the headless runner
and checks:
  - the run ends normally (no crash) and the sanitizers report nothing;
  - no error line ("E/...") is written;
  - every scene of the game is entered;
  - memory is flat: the resident size after the first ten minutes and after
    the last ten minutes (at the end) differ by at most 5 %.
It prints what it saw and the wall time the run took, and exits 1 when a
check fails. The run's output (stdout, stderr, the script) stays in --keep
DIR, else in a temporary folder that is named on failure.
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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seconds", type=int, default=7200)
    ap.add_argument("--preset", default="asan")
    ap.add_argument("--keep", help="folder for the run's output (default: a temporary one)")
    ap.add_argument("--no-build", action="store_true", help="use the program as it is built")
    a = ap.parse_args()
    if a.seconds < 1200:
        sys.exit("monkey: --seconds must be at least 1200 (memory is compared over ten-minute ends)")

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not a.no_build:
        subprocess.run(["cmake", "--preset", a.preset], cwd=root, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", a.preset, "--target", "drawing-school"], cwd=root,
                       check=True, stdout=subprocess.DEVNULL)
    exe = os.path.join(root, "build", a.preset, "drawing-school")

    work = a.keep or tempfile.mkdtemp(prefix="ds-monkey-")
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "script.txt")
    with open(script, "w") as f:
        f.write(f"monkey {a.seed} {a.seconds}\n")
    out_path, err_path = os.path.join(work, "stdout"), os.path.join(work, "stderr")
    print(f"monkey: seed {a.seed}, {a.seconds} s of virtual time, {a.preset} build; output in {work}", flush=True)
    start = time.monotonic()
    with open(out_path, "w") as out, open(err_path, "w") as err:
        status = subprocess.run([exe, "--headless", "--script", script, "--out", os.path.join(work, "shots")],
                                stdout=out, stderr=err).returncode
    wall = time.monotonic() - start
    out, err = open(out_path).read(), open(err_path, errors="replace").read()

    problems = []
    if status != 0:
        problems.append(f"the run ended with status {status}")
    trouble = [line for line in err.splitlines() if TROUBLE.search(line)]
    if trouble:
        problems.append(f"{len(trouble)} error or sanitizer lines, the first: {trouble[0]}")
    entered = {line[7:] for line in out.splitlines() if line.startswith("scene: ")}
    missing = [s for s in SCENES if s not in entered]
    if missing:
        problems.append("never entered: " + ", ".join(missing))
    reports = [(int(m.group(1)), int(m.group(2)), int(m.group(3)))
               for m in re.finditer(r"^monkey: (\d+) s, resident (\d+) kB, pictures (\d+) kB$", out, re.M)]
    resident = [(t, kb) for t, kb, _ in reports]
    first = next((kb for t, kb in resident if t == 600), None)
    last = resident[-1] if resident else None
    if first is None or last is None or last[0] != a.seconds:
        problems.append("the memory reports at 600 s and at the end are missing")
    else:
        change = (last[1] - first) / first * 100
        print(f"monkey: resident {first} kB after 600 s, {last[1]} kB after {last[0]} s ({change:+.1f} %); "
              "every ten minutes: " + " ".join(str(kb) for _, kb in resident))
        print("monkey: of it the texture cache's pictures (kB): " + " ".join(str(p) for _, _, p in reports))
        if abs(change) > 5:
            problems.append(f"memory grew by {change:+.1f} % (at most 5 %)")
    summary = [line for line in out.splitlines() if line.startswith("monkey: seed")]
    if summary:
        print(summary[-1])
    print(f"monkey: wall time {wall / 60:.1f} min")
    if problems:
        for p in problems:
            print("monkey: FAILED: " + p)
        sys.exit(1)
    print("monkey: passed")
    if not a.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
