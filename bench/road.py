#!/usr/bin/env python3
"""Frame times of one lesson's road, as a child takes it: from the main menu
to the category wheel and the lesson list, the lesson's hub opens, the
demonstration plays, "drawing" switches to tracing, every step is traced
along the lesson's own trace points, the colouring scene opens and a finger
moves over it.

    bench/road.py [--binary build/default/drawing-school] [--lesson iearnDrawing/1/1]
                  [--runs 5] [--cpu 3] [--direct] [--paced]

The lesson must be of category 1 (the wheel's front picture) unless --direct
is given, which opens the hub at once with open-lesson (nothing leads to it,
so nothing is read ahead).

Runs the headless program --runs times (pinned to one core with taskset when
--cpu is given) with --frame-times (and --paced with --paced: each frame
lasts its 1/60 s, as on a display; on a busy machine the longest frames are
then the game's own, not the scheduler's slices, while the medians grow with
the caches the other programs take in between) and prints, as the median over the runs:
the frame that opens the hub, the frame that switches to colouring, the
longest frame of the whole road, of the demonstration past its first frame
(its step changes) and of tracing, and the median steady frame of the hub's
demonstration, of tracing and of colouring. The first frames after a scene
opens are not steady (pictures still arriving), so each steady median starts
half a second into its stretch.
"""
import argparse
import os
import plistlib
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def trace_points(lesson):
    with open(os.path.join(ROOT, "res", lesson, "data.plist"), "rb") as f:
        data = plistlib.load(f)
    steps = []
    i = 1
    while str(i) in data:
        flat = data[str(i)].get("collisionValueVector", [])
        steps.append([(float(flat[k]), float(flat[k + 1])) for k in range(0, len(flat) - 1, 2)])
        i += 1
    return steps


def road_script(lesson, direct):
    category = lesson.split("/")[1]
    if direct:
        lines = ["wait 0.5", f"open-lesson {category} {lesson}"]
    else:
        if category != "1":
            sys.exit("road.py: through the menu only category 1 lessons can be reached; use --direct")
        # The loading scene, the menu, the wheel, then the lesson list for 2 s.
        lines = ["wait 7", "tap-node iearnDrawing", "wait 1", "tap-node category_1", "wait 2",
                 f"tap-node {lesson}"]
    lines.append("wait 3")
    lines.append("tap-node drawing")
    lines.append("wait 1")
    for pts in trace_points(lesson):
        for i, (x, y) in enumerate(pts):
            lines.append(f"{'down' if i == 0 else 'move'} {x:.1f} {y:.1f}")
        lines.append(f"up {pts[-1][0]:.1f} {pts[-1][1]:.1f}")
        lines.append("wait 0.1")
    lines.append("wait 1.5")
    # A finger over the colouring scene's canvas.
    lines.append("drag 400 200 700 450 2")
    lines.append("wait 0.5")
    return "\n".join(lines) + "\n"


def one_run(binary, script, cpu, tmp, paced=False):
    times = os.path.join(tmp, "times.txt")
    with open(os.path.join(tmp, "road.txt"), "w") as f:
        f.write(script)
    cmd = [binary, "--headless", "--script", os.path.join(tmp, "road.txt"), "--out",
           os.path.join(tmp, "out"), "--frame-times", times] + (["--paced"] if paced else [])
    if cpu is not None:
        cmd = ["taskset", "-c", str(cpu)] + cmd
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frames = []
    with open(times) as f:
        for line in f:
            scene, ms = line.split()
            frames.append((scene, float(ms)))
    return frames


def figures(frames, script):
    hub = [i for i, (s, _) in enumerate(frames) if s == "IearnDrawingScene"]
    col = [i for i, (s, _) in enumerate(frames) if s == "ColourAndFreeDrawingScene"]
    if not hub or not col:
        sys.exit("road.py: the road did not reach the hub and the colouring scene")
    # Frame numbers of the script's stretches: the hub opens in the last frame
    # of a tap (or of open-lesson), then 180 frames of demonstration, the tap
    # on "drawing" (2 frames) and then tracing.
    open_hub, first_col = hub[0], col[0]
    tap = open_hub + 1 + 180
    demo = [frames[i][1] for i in range(open_hub + 30, tap)]
    trace = [frames[i][1] for i in range(tap + 2 + 30, first_col - 1)]
    colour = [frames[i][1] for i in col[30:]]
    road = [ms for s, ms in frames[open_hub:]]
    return {
        "open hub": frames[open_hub][1],
        "switch to colouring": frames[first_col][1],
        "longest frame hub->trace->colour": max(road),
        # Past the opening frame: the demonstration's step changes.
        "longest demonstration frame": max(ms for _, ms in frames[open_hub + 1:tap]),
        # The tap on "drawing" and the traced steps.
        "longest tracing frame": max(ms for _, ms in frames[tap:first_col]),
        "hub demonstration median": statistics.median(demo),
        "tracing median": statistics.median(trace),
        "colouring median": statistics.median(colour),
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build/default/drawing-school"))
    ap.add_argument("--lesson", default="iearnDrawing/1/1")
    ap.add_argument("--direct", action="store_true")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cpu", type=int)
    ap.add_argument("--paced", action="store_true")
    args = ap.parse_args()
    script = road_script(args.lesson, args.direct)
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(args.runs):
            results.append(figures(one_run(args.binary, script, args.cpu, tmp, args.paced), script))
    print(f"{args.lesson}, {args.runs} runs, milliseconds (median of the runs; min..max)")
    for key in results[0]:
        vals = [r[key] for r in results]
        print(f"  {key:34s} {statistics.median(vals):7.3f}   ({min(vals):.3f}..{max(vals):.3f})")


if __name__ == "__main__":
    main()
