#!/usr/bin/env python3
"""Writes the studio scene files (docs/scene-files.md), the sprite-sheet lists
(docs/sprite-sheet.md) and the particle effect (docs/particles.md) into res/.

    make_scenes.py [--res DIR]

Layouts are in design points (1136 x 640, origin bottom left, y up). Picture
sizes come from pictures.py, so a picture that changes size keeps its place.
"""

import argparse
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import pictures  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
DOCS = pictures.collect()
FILES = {}


def size(path):
    m = re.match(r'<svg[^>]* width="([\d.]+)" height="([\d.]+)"', DOCS[path])
    return float(m.group(1)), float(m.group(2))


def sprite(name, picture, pos, **kw):
    return dict(kind="sprite", name=name, picture=picture, position=list(pos), **kw)


def button(name, base, pos, **kw):
    return dict(kind="button", name=name, normal=base + "_1.png", pressed=base + "_2.png",
                position=list(pos), **kw)


def frame(name, sheet):
    return {"frame": name, "sheet": sheet}


def bg():
    return sprite("bg_1", "bg.png", (568, 320))


def back_button():
    return button("return", "return", (72, 570))


def scene(path, root, comment):
    FILES[path] = {"comment": comment, "root": root}


def r2(v):
    return round(v, 2)


# ---------------------------------------------------------------- loading

def loading():
    sheet = "Loading/Plist.plist"
    box = {
        "kind": "node", "name": "Box", "size": [1136, 640],
        "children": [
            sprite("Shadow", frame("shadow.png", sheet), (568, 168), scale=0.2, opacity=0),
            sprite("BoxBack", frame("box_back.png", sheet), (568, 891)),
            # parent of the paper pieces: at the origin, so its space is the screen's
            {"kind": "node", "name": "OuterBoxNode"},
            sprite("BoxFront", frame("box_front.png", sheet), (568, 800), children=[
                sprite("FlapLeft", frame("flap_left.png", sheet), (2, 157), anchor=[0, 0.5]),
                sprite("FlapRight", frame("flap_right.png", sheet), (238, 157), anchor=[1, 0.5]),
            ]),
            sprite("Tumble", frame("tumble.png", sheet), (568, 492), scale=0.3, visible=False),
        ],
    }
    scene("Loading/LoadingLayer.csb", {
        "kind": "node", "name": "LoadingLayer", "size": [1136, 640],
        "children": [sprite("bg", "Loading/bg.png", (568, 320)), box],
    }, "Splash: the maker's box drops in, opens, and the paper pieces fly out of "
       "OuterBoxNode (between the box's back and front). Box.csb animates it.")

    land, up = 250, 278
    FILES["Loading/Box.csb"] = {
        "comment": "Logo timeline, run on the node Box: the box falls in (lands at frame "
                   "26), bounces once, opens its flaps, and at frame 62 reports the event "
                   "123 that starts the name, the voices and the paper bursts.",
        "timeline": {
            "duration": 90,
            "tracks": [
                {"node": "BoxFront", "keys": [
                    {"frame": 0, "position": [568, 800]},
                    {"frame": 26, "position": [568, land]},
                    {"frame": 34, "position": [568, up]},
                    {"frame": 42, "position": [568, land]}]},
                {"node": "BoxBack", "keys": [
                    {"frame": 0, "position": [568, 891]},
                    {"frame": 26, "position": [568, land + 91]},
                    {"frame": 34, "position": [568, up + 91]},
                    {"frame": 42, "position": [568, land + 91]}]},
                {"node": "Shadow", "keys": [
                    {"frame": 0, "scale": 0.2, "opacity": 0},
                    {"frame": 26, "scale": 1.0, "opacity": 255},
                    {"frame": 34, "scale": 0.85},
                    {"frame": 42, "scale": 1.0}]},
                {"node": "FlapLeft", "keys": [
                    {"frame": 0, "rotation": 0}, {"frame": 48, "rotation": 0},
                    {"frame": 58, "rotation": -148}, {"frame": 64, "rotation": -128}]},
                {"node": "FlapRight", "keys": [
                    {"frame": 0, "rotation": 0}, {"frame": 48, "rotation": 0},
                    {"frame": 58, "rotation": 148}, {"frame": 64, "rotation": 128}]},
                {"node": "Tumble", "keys": [{"frame": 0, "visible": False}]},
            ],
            "events": [{"frame": 62, "event": "123"}],
        },
    }


# ---------------------------------------------------------------- main menu

def hello():
    scene("hello/HelloScene.csb", {
        "kind": "node", "name": "HelloScene", "size": [1136, 640],
        "children": [
            bg(),
            sprite("title", "hello/title.png", (568, 548)),
            button("iearnDrawing", "hello/iearnDrawing", (372, 300)),
            button("freeDrawing", "hello/freeDrawing", (764, 300)),
            button("photo", "hello/photo", (568, 98)),
            button("praise", "hello/praise", (92, 86)),
            button("link", "hello/link", (206, 86)),
            button("email", "hello/email", (930, 86)),
            {"kind": "button", "name": "moregame",
             "normal": frame("moregame_1.png", "moregame/moregame.plist"),
             "pressed": frame("moregame_2.png", "moregame/moregame.plist"),
             "position": [1044, 86]},
            {"kind": "button", "name": "music", "normal": "hello/music_1_1.png",
             "pressed": "hello/music_1_2.png", "position": [1052, 566]},
        ],
    }, "Main menu. The code removes moregame and email, and puts the NEW badge on photo "
       "at (30, 70) of the button.")


# ---------------------------------------------------------------- catalogue

WHEEL_R = 950
WHEEL_CENTRE = (568, 350 - WHEEL_R)
WHEEL_STEP = 17


def select_1():
    cards = []
    for i in range(6):
        a = math.radians(WHEEL_STEP * i)
        cards.append(sprite(f"category_{i + 1}", f"select_1/category_{i + 1}.png",
                            (r2(WHEEL_R * math.sin(a)), r2(WHEEL_R * math.cos(a))),
                            tag=101 + i, rotation=WHEEL_STEP * i, scale=1 if i == 0 else 0.8))
    scene("select_1/SelectScene_1.csb", {
        "kind": "node", "name": "SelectScene_1", "size": [1136, 640],
        "children": [
            bg(),
            back_button(),
            # the wheel turns about its origin, far below the screen; the cards
            # sit 17 degrees apart on its rim, card 101 at the top (x = 568)
            {"kind": "node", "name": "node", "position": list(WHEEL_CENTRE), "children": cards},
            button("prev", "select_1/arrow", (404, 92), scale=[-1, 1]),
            button("next", "select_1/arrow", (732, 92)),
        ],
    }, "Category wheel: one 17-degree turn brings the next card to the top; card 101 "
       "starts in front at x = 568.")


def select_2():
    kids = [bg(), back_button()]
    cols = (298, 568, 838)
    rows = (298, 104)  # the bottom cards (202 high with their shadow) stay above y = 0
    for k in range(1, 7):
        x = cols[(k - 1) % 3]
        y = rows[(k - 1) // 3]
        kids.append(button(f"lesson_{k}", f"select_2/lesson_{k}", (x, y), tag=k))
    scene("select_2/SelectScene_2.csb", {
        "kind": "node", "name": "SelectScene_2", "size": [1136, 640], "children": kids,
    }, "Lesson list: the code names buttons 1..6 with their lesson paths, adds the black "
       "previews at their centres and the category title at (560, 449).")


def comments():
    scene("commentsWindow/CommentsLayer.csb", {
        "kind": "node", "name": "CommentsLayer", "size": [1136, 640],
        "children": [
            # full-screen, so no touch reaches the lesson list under the prompt
            {"kind": "button", "name": "blocker", "normal": "commentsWindow/shade.png",
             "position": [568, 320]},
            sprite("window", "commentsWindow/window.png", (568, 322)),
            sprite("title_1", "commentsWindow/title.jpg", (568, 396)),
            button("cancel", "commentsWindow/cancel", (438, 206)),
            button("rate", "commentsWindow/rate", (698, 206)),
        ],
    }, "Rating prompt over the lesson list.")


# ---------------------------------------------------------------- lesson hub

def hub():
    scene("iearnDrawing/IearnDrawingScene.csb", {
        "kind": "node", "name": "IearnDrawingScene", "size": [1136, 640],
        "children": [
            bg(),
            # paper under the lesson picture (centre (568, 260)); its body is
            # centred 2 points above the picture's centre
            sprite("board", "iearnDrawing/board.png", (568, 258)),
            back_button(),
            button("demonstration", "iearnDrawing/demonstration", (80, 420)),
            button("drawing", "iearnDrawing/drawing", (80, 278)),
            button("coloring", "iearnDrawing/coloring", (80, 136)),
        ],
    }, "Lesson hub: buttons on the left edge; the lesson picture is centred at (568, 260) "
       "and the tracing window is added at (1000, 431) by the code.")


# ---------------------------------------------------------------- colouring

def colouring():
    cw, ch = pictures.CANVAS_W, pictures.CANVAS_H
    canvas_pos = (568, 338)
    fw, fh = size("colourAndFreeDrawing/canvasFrame.png")
    sw, sh = pictures.SHADE_W, pictures.SHADE_H
    tools_x = 1052
    tool_y = [548, 440, 332, 224, 116]
    tool_names = [("crayon", "colourAndFreeDrawing/crayon_15.png"),
                  ("brush", "colourAndFreeDrawing/brush_15.png"),
                  ("paintBucket", "colourAndFreeDrawing/paintBucket_1.png"),
                  ("eraser", "colourAndFreeDrawing/eraser.png"),
                  ("chartlet", "colourAndFreeDrawing/chartlet.png")]
    kids = [
        bg(),
        # the frame's body is centred 2 points above its picture's centre
        sprite("canvasFrame", "colourAndFreeDrawing/canvasFrame.png",
               (canvas_pos[0], canvas_pos[1] - 2)),
        sprite("canvas", "colourAndFreeDrawing/canvas.png", canvas_pos),
    ]
    kids += [sprite(n, p, (tools_x, y)) for (n, p), y in zip(tool_names, tool_y)]
    kids += [
        back_button(),
        button("save", "colourAndFreeDrawing/save", (72, 452)),
        sprite("shade", "colourAndFreeDrawing/shade.png", (72, 214), children=[
            button("prev", "colourAndFreeDrawing/prev", (sw / 2, 258)),
            button("next", "colourAndFreeDrawing/next", (sw / 2, 160)),
            button("delete", "colourAndFreeDrawing/delete", (sw / 2, 62)),
        ]),
        {"kind": "node", "name": "sizeBar", "size": [pictures.SIZEBAR_W, pictures.SIZEBAR_H],
         "anchor": [0.5, 0.5], "position": [568, 36], "children": [
             sprite("frame", "colourAndFreeDrawing/sizeBar.png", (0, 0), anchor=[0, 0]),
             {"kind": "slider", "name": "size", "bar": "colourAndFreeDrawing/sizeTrack.png",
              "progress": "colourAndFreeDrawing/sizeProgress.png",
              "thumb": "colourAndFreeDrawing/sizeThumb.png",
              "thumbPressed": "colourAndFreeDrawing/sizeThumbPressed.png",
              "percent": 50, "position": [pictures.SIZEBAR_W / 2, pictures.SIZEBAR_H / 2]},
         ]},
    ]
    assert (cw, ch) == size("colourAndFreeDrawing/canvas.png") and fw > cw and fh > ch
    scene("colourAndFreeDrawing/ColourAndFreeDrawingScene.csb", {
        "kind": "node", "name": "ColourAndFreeDrawingScene", "size": [1136, 640],
        "children": kids,
    }, "Colouring and free drawing: paper in the middle, tools on the right, undo/redo/"
       "clear, save and return on the left, the size bar below (its 42 x 42 squares at "
       "local x 3 and 441 are 'smaller' and 'bigger').")


# ---------------------------------------------------------------- property lists

def plist_value(v, ind):
    pad = "\t" * ind
    if isinstance(v, bool):
        return f"{pad}<{'true' if v else 'false'}/>"
    if isinstance(v, int):
        return f"{pad}<integer>{v}</integer>"
    if isinstance(v, float):
        return f"{pad}<real>{v:g}</real>"
    if isinstance(v, str):
        return f"{pad}<string>{v}</string>"
    if isinstance(v, list):
        return f"{pad}<array>\n" + "\n".join(plist_value(x, ind + 1) for x in v) + f"\n{pad}</array>"
    if isinstance(v, dict):
        body = "\n".join(f"{pad}\t<key>{k}</key>\n{plist_value(x, ind + 1)}" for k, x in v.items())
        return f"{pad}<dict>\n{body}\n{pad}</dict>"
    raise TypeError(v)


def plist(path, root):
    FILES[path] = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                   '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
                   '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
                   '<plist version="1.0">\n' + plist_value(root, 0) + "\n</plist>\n")


def sheets():
    for base, (rects, _) in pictures.SHEETS.items():
        frames = {name: {"x": x, "y": y, "width": w, "height": h}
                  for name, (x, y, w, h) in sorted(rects.items())}
        plist(base + ".plist", {"frames": frames,
                                "metadata": {"texture": os.path.basename(base) + ".png"}})


def particle():
    # A soft sparkle that follows the finger: small warm stars drifting up and
    # fading (format: docs/particles.md).
    plist("particle.plist", {
        "texture": "particle.png",
        "duration": 10.0,
        "maxParticles": 40,
        "emissionRate": 40.0,
        "life": 0.6, "lifeVariance": 0.25,
        "angle": 90.0, "angleVariance": 180.0,
        "speed": 45.0, "speedVariance": 25.0,
        "gravityX": 0.0, "gravityY": -60.0,
        "positionVarianceX": 6.0, "positionVarianceY": 6.0,
        "startSize": 18.0, "startSizeVariance": 8.0,
        "endSize": 4.0, "endSizeVariance": 2.0,
        "startColor": [1.0, 0.93, 0.55, 1.0], "startColorVariance": [0.0, 0.07, 0.3, 0.0],
        "endColor": [1.0, 1.0, 1.0, 0.0], "endColorVariance": [0.0, 0.0, 0.0, 0.0],
        "rotationStart": 0.0, "rotationStartVariance": 180.0,
        "rotationEnd": 0.0, "rotationEndVariance": 180.0,
        "positionType": "free",
        "blendAdditive": False,
    })


def dump_json(obj):
    """Indented JSON with short lists of numbers kept on one line."""
    text = json.dumps(obj, indent=1)
    return re.sub(r"\[\s*(-?[\d.]+),\s*(-?[\d.]+)((?:,\s*-?[\d.]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(0)[1:-1].split(",")) + "]",
                  text) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--res", default=os.path.join(REPO, "res"))
    args = ap.parse_args()
    loading()
    hello()
    select_1()
    select_2()
    comments()
    hub()
    colouring()
    sheets()
    particle()
    for rel, content in sorted(FILES.items()):
        out = os.path.join(args.res, rel)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        text = content if isinstance(content, str) else dump_json(content)
        with open(out + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(out + ".tmp", out)
    print(f"scenes: {len(FILES)} files into {args.res}")


if __name__ == "__main__":
    main()
