#!/usr/bin/env python3
"""Draws a studio scene file as the game would lay it out, for checking layouts.

    preview.py OUT.png SCENE.csb [--res DIR] [--timeline FILE --target NODE --frame N]
               [--show NAME ...] [--add PICTURE X Y [SCALE]] ...

Positions, anchors, scales, rotations (clockwise), opacity, visibility and
z-order are honoured; tints are not. A timeline frame can be applied first.
`--show` makes hidden nodes visible (what the code reveals later); `--add`
puts extra pictures on top at design points (what the code adds).
Only a layout aid: the game's own renderer is the truth.
"""

import argparse
import base64
import json
import math
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] == b"\x89PNG\r\n\x1a\n":
        return struct.unpack(">II", head[16:24])
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
    w, h = out.stdout.split()
    return int(w), int(h)


class Ctx:
    def __init__(self, res):
        self.res = res
        self.sheets = {}
        self.data = {}

    def uri(self, path):
        if path not in self.data:
            mime = "image/jpeg" if path.endswith(".jpg") else "image/png"
            with open(path, "rb") as f:
                self.data[path] = f"data:{mime};base64," + base64.b64encode(f.read()).decode()
        return self.data[path]

    def frame(self, name, sheet):
        if sheet not in self.sheets:
            import plistlib
            with open(os.path.join(self.res, sheet), "rb") as f:
                p = plistlib.load(f)
            tex = os.path.join(os.path.dirname(os.path.join(self.res, sheet)), p["metadata"]["texture"])
            self.sheets[sheet] = (tex, p["frames"])
        tex, frames = self.sheets[sheet]
        fr = frames[name]
        return tex, (fr["x"], fr["y"], fr["width"], fr["height"])

    def picture(self, pic):
        """(svg drawing the picture with its bottom-left at the origin, y up; w; h)"""
        if pic is None:
            return "", 0, 0
        if isinstance(pic, dict):
            tex, (x, y, w, h) = self.frame(pic["frame"], pic["sheet"])
            tw, th = png_size(tex)
            inner = (f'<svg x="0" y="0" width="{w}" height="{h}" viewBox="{x} {y} {w} {h}">'
                     f'<image href="{self.uri(tex)}" width="{tw}" height="{th}"/></svg>')
        else:
            path = os.path.join(self.res, pic)
            if not os.path.exists(path):
                print(f"preview: missing picture {pic}", file=sys.stderr)
                return "", 0, 0
            w, h = png_size(path)
            inner = f'<image href="{self.uri(path)}" width="{w}" height="{h}"/>'
        return f'<g transform="translate(0,{h}) scale(1,-1)">{inner}</g>', w, h


def find(node, name):
    """The first node of this name, depth first (the node itself first)."""
    if node.get("name") == name:
        return node
    for c in node.get("children", []):
        r = find(c, name)
        if r:
            return r
    return None


def apply_timeline(root, timeline, target, frame):
    tnode = find(root, target)
    for track in timeline.get("tracks", []):
        node = find(tnode, track["node"])
        keys = sorted(track["keys"], key=lambda k: k["frame"])
        for prop in ("position", "scale", "rotation", "opacity", "visible"):
            ks = [k for k in keys if prop in k]
            if not ks:
                continue
            if prop == "visible":
                v = ks[0][prop]
                for k in ks:
                    if k["frame"] <= frame:
                        v = k[prop]
                node[prop] = v
                continue
            if frame <= ks[0]["frame"]:
                node[prop] = ks[0][prop]
                continue
            if frame >= ks[-1]["frame"]:
                node[prop] = ks[-1][prop]
                continue
            for a, b in zip(ks, ks[1:]):
                if a["frame"] <= frame <= b["frame"]:
                    t = (frame - a["frame"]) / (b["frame"] - a["frame"])
                    va, vb = a[prop], b[prop]
                    if isinstance(va, list) or isinstance(vb, list):
                        va = va if isinstance(va, list) else [va, va]
                        vb = vb if isinstance(vb, list) else [vb, vb]
                        node[prop] = [x + (y - x) * t for x, y in zip(va, vb)]
                    else:
                        node[prop] = va + (vb - va) * t
                    break


def draw(ctx, node, show):
    if not node.get("visible", True) and node.get("name") not in show:
        return ""
    kind = node.get("kind", "node")
    pic = {"sprite": node.get("picture"), "button": node.get("normal"),
           "slider": node.get("bar")}.get(kind)
    own, w, h = ctx.picture(pic)
    if kind == "node":
        w, h = node.get("size", [0, 0])
    if kind == "slider":
        pct = node.get("percent", 0) / 100.0
        prog, pw, ph = ctx.picture(node.get("progress"))
        if prog:
            own += (f'<svg x="0" y="{(h - ph) / 2}" width="{pw * pct}" height="{ph}" overflow="hidden">'
                    f'{prog}</svg>')
        th_svg, tw, th = ctx.picture(node.get("thumb"))
        own += f'<g transform="translate({pct * w - tw / 2},{h / 2 - th / 2})">{th_svg}</g>'
    ax, ay = node.get("anchor", [0, 0] if kind == "node" else [0.5, 0.5])
    px, py = node.get("position", [0, 0])
    sc = node.get("scale", 1)
    sx, sy = (sc, sc) if not isinstance(sc, list) else sc
    rot = node.get("rotation", 0)
    op = node.get("opacity", 255) / 255.0
    kids = sorted(enumerate(node.get("children", [])), key=lambda t: (t[1].get("zOrder", 0), t[0]))
    below = "".join(draw(ctx, c, show) for _, c in kids if c.get("zOrder", 0) < 0)
    above = "".join(draw(ctx, c, show) for _, c in kids if c.get("zOrder", 0) >= 0)
    tr = (f"translate({px},{py}) rotate({-rot}) scale({sx},{sy}) "
          f"translate({-ax * w},{-ay * h})")
    return f'<g transform="{tr}">{below}<g opacity="{op}">{own}</g>{above}</g>'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("scene")
    ap.add_argument("--res", default=os.path.join(REPO, "res"))
    ap.add_argument("--timeline")
    ap.add_argument("--target")
    ap.add_argument("--frame", type=int, default=0)
    ap.add_argument("--show", nargs="*", default=[])
    ap.add_argument("--add", nargs="+", action="append", default=[])
    ap.add_argument("--set", nargs=3, action="append", default=[],
                    metavar=("NODE", "FIELD", "JSON"), help="override a node field")
    args = ap.parse_args()
    ctx = Ctx(args.res)
    with open(os.path.join(args.res, args.scene)) as f:
        root = json.load(f)["root"]
    if args.timeline:
        with open(os.path.join(args.res, args.timeline)) as f:
            apply_timeline(root, json.load(f)["timeline"], args.target, args.frame)

    for name, field, value in args.set:
        find(root, name)[field] = json.loads(value)
    body = draw(ctx, root, set(args.show))
    defs = ""
    for i, add in enumerate(args.add):
        pic, x, y = add[0], float(add[1]), float(add[2])
        s = float(add[3]) if len(add) > 3 else 1.0
        own, w, h = ctx.picture(pic)
        filt = ""
        if len(add) > 4:  # a tint RRGGBB, multiplied into the picture like the engine's
            r, g, b = (int(add[4][k:k + 2], 16) / 255 for k in (0, 2, 4))
            defs += (f'<filter id="t{i}"><feColorMatrix type="matrix" values="{r} 0 0 0 0 '
                     f'0 {g} 0 0 0 0 0 {b} 0 0 0 0 0 1 0"/></filter>')
            filt = f' filter="url(#t{i})"'
        body += f'<g transform="translate({x},{y}) scale({s}) translate({-w / 2},{-h / 2})"{filt}>{own}</g>'
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="1136" height="640" viewBox="0 0 1136 640">'
           f'<defs>{defs}</defs><rect width="1136" height="640" fill="#000"/>'
           f'<g transform="translate(0,640) scale(1,-1)">{body}</g></svg>')
    tmp = args.out + ".svg"
    with open(tmp, "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-o", args.out, tmp], check=True)
    os.remove(tmp)


if __name__ == "__main__":
    main()
