#!/usr/bin/env python3
"""Frame times of the child's whole road (tests/e2e/road/road.txt), per scene.

    bench/whole_road.py [--binary build/default/drawing-school] [--runs 5] [--cpu 3]
    bench/whole_road.py --script      (prints the road's script, as run, and stops)

Runs the road headless --runs times (pinned to one core with taskset when
--cpu is given) with --frame-times and prints, per scene class, over the
frames of all runs: the median and the longest steady frame, and apart from
them the frames that load a scene (the first frame of each scene, in which it
is built and entered), with the road's moment for each. Steady frames above
8 ms are listed with the moment they come at. "#trace LESSON" lines of the
road are written out from the lesson's data.plist as the tests do.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import ROOT, trace_points  # noqa: E402

ROAD = os.path.join(ROOT, "tests", "e2e", "road", "road.txt")
LIMIT_MS = 8.0


def road_script():
    lines = []
    with open(ROAD) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#trace "):
                for pts in trace_points(line[7:]):
                    for i, (x, y) in enumerate(pts):
                        lines.append(f"{'down' if i == 0 else 'move'} {x} {y}")
                    lines.append(f"up {pts[-1][0]} {pts[-1][1]}")
                    lines.append("wait 0.3")
            else:
                lines.append(line)
    return "\n".join(lines) + "\n"


def frames_of(line):
    """Frames a script line runs, as the runner counts them (1/60 s each)."""
    w = line.split()
    if not w or w[0].startswith("#") or w[0] in ("shot", "keep-data", "background", "foreground"):
        return 0
    if w[0] == "wait":
        return round(float(w[1]) * 60)
    if w[0] == "drag":
        return max(round(float(w[5]) * 60), 1) + 2
    return 2 if w[0] in ("tap", "tap-node") else 1


def moments(script):
    """For each frame of the road, the script line it belongs to (1-based)."""
    at = []
    for n, line in enumerate(script.splitlines(), 1):
        at += [n] * frames_of(line)
    return at


def one_run(binary, script, cpu, tmp):
    times = os.path.join(tmp, "times.txt")
    path = os.path.join(tmp, "road.txt")
    with open(path, "w") as f:
        f.write(script)
    cmd = [binary, "--headless", "--script", path, "--out", os.path.join(tmp, "out"),
           "--data-dir", os.path.join(tmp, "data"), "--frame-times", times]
    if cpu is not None:
        cmd = ["taskset", "-c", str(cpu)] + cmd
    subprocess.run(["rm", "-rf", os.path.join(tmp, "data"), os.path.join(tmp, "out")], check=True)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(times) as f:
        return [(s, float(ms)) for s, ms in (line.split() for line in f)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build/default/drawing-school"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cpu", type=int)
    ap.add_argument("--script", action="store_true")
    args = ap.parse_args()
    script = road_script()
    if args.script:
        sys.stdout.write(script)
        return
    line_of = moments(script)
    lines = script.splitlines()
    steady, loads, slow = {}, {}, []
    with tempfile.TemporaryDirectory() as tmp:
        for run in range(args.runs):
            frames = one_run(args.binary, script, args.cpu, tmp)
            entry = {}
            for i, (scene, ms) in enumerate(frames):
                if i == 0 or frames[i - 1][0] != scene:
                    entry[scene] = entry.get(scene, 0) + 1
                    loads.setdefault((scene, entry[scene]), []).append(ms)
                    continue
                steady.setdefault(scene, []).append(ms)
                if ms > LIMIT_MS:
                    slow.append((run + 1, i + 1, scene, ms))
    print(f"the whole road, {args.runs} runs, milliseconds")
    print(f"  {'scene':28s} {'frames':>7s} {'median':>8s} {'worst':>8s}   (steady frames)")
    for scene, ms in steady.items():
        print(f"  {scene:28s} {len(ms):7d} {statistics.median(ms):8.3f} {max(ms):8.3f}")
    print("  frames that load a scene (median of the runs; min..max):")
    for (scene, n), ms in loads.items():
        print(f"    {scene} (entry {n}): {statistics.median(ms):.3f}  ({min(ms):.3f}..{max(ms):.3f})")
    print(f"  steady frames above {LIMIT_MS} ms: {len(slow)}; the longest:")
    for run, frame, scene, ms in sorted(slow, key=lambda f: -f[3])[:12]:
        n = line_of[frame - 1] if frame - 1 < len(line_of) else len(lines)
        print(f"    {ms:7.3f}  {scene}, run {run} frame {frame}, road line {n}: {lines[n - 1]}")


if __name__ == "__main__":
    main()
