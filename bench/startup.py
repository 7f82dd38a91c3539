#!/usr/bin/env python3
"""Start-up time of the desktop game: from starting the process to the first
frame shown in its window, over several runs (median, min, max in ms).

    xvfb-run -a -s "-screen 0 1280x800x24" taskset -c 3 \\
        python3 bench/startup.py build/default/drawing-school [RUNS]

The program is started with --first-frame: it prints the wall-clock time at
which its first frame was presented and quits. The clock starts here, just
before the process is started, so loading the program and its libraries
counts. Sound goes to SDL's dummy driver; each run gets a fresh data folder.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def one_run(exe, env):
    with tempfile.TemporaryDirectory(prefix="ds-startup-") as data:
        start = time.time_ns()
        proc = subprocess.run([exe, "--first-frame", "--data-dir", data], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60)
    for line in proc.stdout.splitlines():
        if line.startswith("first frame shown at "):
            return (int(line.split()[-1]) - start) / 1e6
    raise RuntimeError(f"no first frame reported (exit status {proc.returncode})")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    exe = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    if not os.environ.get("DISPLAY"):
        sys.exit("startup: no DISPLAY; run it under xvfb-run")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    one_run(exe, env)  # the first run warms the file cache
    times = [one_run(exe, env) for _ in range(runs)]
    print(f"start to first frame over {runs} runs: median {statistics.median(times):.1f} ms, "
          f"min {min(times):.1f} ms, max {max(times):.1f} ms")


if __name__ == "__main__":
    main()
