#!/usr/bin/env python3
"""Renders every interface picture of the game into res/.

    make_art.py [--res DIR] [--svg DIR] [--only SUBSTRING]

The SVG sources are written to --svg (for looking at or editing by hand) and
rendered with rsvg-convert; PNGs are re-encoded by ImageMagick without time
stamps, so the same sources give byte-identical files.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import pictures  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))

PNG_OPTS = ["-strip", "-define", "png:exclude-chunks=date,time",
            "-define", "png:compression-level=9", "-define", "png:compression-filter=5",
            "-define", "png:compression-strategy=1"]


def render(job):
    rel, svg_path, res = job
    out = os.path.join(res, rel)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    raw = svg_path[:-4] + ".raw.png"
    subprocess.run(["rsvg-convert", "-f", "png", "-o", raw, svg_path], check=True)
    if rel.endswith(".jpg"):
        # JPEG: no alpha, so flatten on the picture's own background first.
        subprocess.run(["convert", raw, "-background", "#fff4dc", "-flatten", "-strip",
                        "-sampling-factor", "1x1", "-quality", "92", out + ".tmp.jpg"], check=True)
        os.replace(out + ".tmp.jpg", out)
    else:
        subprocess.run(["convert", raw] + PNG_OPTS + ["PNG32:" + out + ".tmp"], check=True)
        os.replace(out + ".tmp", out)
    os.remove(raw)
    return rel


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--res", default=os.path.join(REPO, "res"))
    ap.add_argument("--svg", default=os.path.join(REPO, "build", "content", "svg"))
    ap.add_argument("--only", default="")
    args = ap.parse_args()

    docs = pictures.collect()
    jobs = []
    for rel, svg in sorted(docs.items()):
        if args.only and args.only not in rel:
            continue
        svg_path = os.path.join(args.svg, rel.replace(" ", "_")) + ".svg"
        os.makedirs(os.path.dirname(svg_path), exist_ok=True)
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(svg)
        jobs.append((rel, svg_path, args.res))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as ex:
        for rel in ex.map(render, jobs):
            pass
    print(f"art: {len(jobs)} pictures into {args.res}")


if __name__ == "__main__":
    main()
