"""Every interface picture of the game, as SVG documents keyed by res/ path.

`collect()` returns {res-relative path: svg text}. Scene layouts that depend on
picture sizes read the constants at the top of this file (make_scenes.py).
"""

import math

import icons
from svglib import (BERRY, CREAM, INK, LEAF, SKY, SUN, blur, cloud_path, darker,
                    doc, heart_path, hex_rgb, lighter, luminance, mix, rgb_hex,
                    rgrad, rounded_star_path, text, uid, vgrad)

# Button pictures: the body plus a margin for the outline and the soft shadow.
PAD = 8          # margin on every side
SHADOW = 6       # extra margin below for the shadow
PRESS_DY = 4     # the pressed picture sits this much lower

DESIGN_W, DESIGN_H = 1136, 640
CANVAS_W, CANVAS_H = 780, 530          # colouring paper
WINDOW_W, WINDOW_H = 760, 500          # tool windows
TRACE_WINDOW_W, TRACE_WINDOW_H = 250, 230
SIZEBAR_W, SIZEBAR_H = 486, 44
SHADE_W, SHADE_H = 118, 318
STICKER = 96

# Colour tables of the colouring scene (1-based numbers, as the code uses them).
CRAYON = [(255, 229, 69), (255, 173, 8), (246, 142, 68), (250, 105, 0), (170, 15, 41),
          (254, 67, 101), (154, 205, 236), (0, 168, 175), (16, 127, 201), (112, 61, 111),
          (64, 103, 31), (101, 165, 18), (162, 189, 21), (99, 59, 28), (38, 28, 38),
          (188, 189, 172)]
BRUSH = [(255, 255, 0), (255, 174, 0), (255, 108, 0), (255, 0, 0), (190, 0, 0),
         (255, 0, 114), (162, 0, 255), (90, 0, 240), (0, 24, 255), (0, 186, 255),
         (0, 255, 252), (0, 255, 174), (0, 255, 6), (203, 255, 64), (91, 98, 103),
         (111, 74, 17)]
PAPER = [(255, 255, 255), (187, 244, 248), (255, 226, 171), (213, 255, 171),
         (196, 196, 196), (255, 212, 236), (220, 197, 255), (0, 0, 0)]

OUT = {}


def put(path, w, h, body, defs=""):
    assert path not in OUT, path
    OUT[path] = doc(w, h, body, defs)


# ---------------------------------------------------------------- buttons

def button_svg(w, h, colours, content, pressed=False, radius=None, round_=False):
    """One button picture. `content(outline)` draws into the w x h body box."""
    fill, outline = colours
    if pressed:
        k = 0.07 if luminance(fill) > 235 else 0.14
        fill, outline = darker(fill, k), darker(outline, 0.1)
    cw, ch = w + 2 * PAD, h + 2 * PAD + SHADOW
    oy = PAD + (PRESS_DY if pressed else 0)
    r = h / 2 if round_ else (radius if radius is not None else min(w, h) * 0.26)
    gid, g = vgrad([(0, lighter(fill, 0.32)), (0.55, fill), (1, darker(fill, 0.05))])
    fid, f = blur(2.6)
    sh_dy = 2 if pressed else SHADOW
    shadow = (f'<rect x="{PAD}" y="{oy + sh_dy}" width="{w}" height="{h}" rx="{r}" '
              f'fill="#1d3550" opacity="{0.22 if pressed else 0.3}" filter="url(#{fid})"/>')
    body = (f'<rect x="{PAD}" y="{oy}" width="{w}" height="{h}" rx="{r}" fill="url(#{gid})" '
            f'stroke="{outline}" stroke-width="3"/>')
    gr = min(r, h * 0.19)
    gloss = (f'<rect x="{PAD + w * 0.1:.1f}" y="{oy + 4}" width="{w * 0.8:.1f}" '
             f'height="{h * 0.36:.1f}" rx="{gr:.1f}" fill="#ffffff" opacity="0.22"/>')
    inner = f'<g transform="translate({PAD},{oy})">{content(outline)}</g>'
    return cw, ch, shadow + body + gloss + inner, g + f


def put_button(base, w, h, colours, content, suffixes=("_1.png", "_2.png"), **kw):
    for pressed, suffix in zip((False, True), suffixes):
        cw, ch, body, defs = button_svg(w, h, colours, content, pressed=pressed, **kw)
        put(base + suffix, cw, ch, body, defs)


def icon_content(name, size, cx=None, cy=None, label=None, label_size=0, w=0, h=0):
    def draw(o):
        x = cx if cx is not None else w / 2
        y = cy if cy is not None else h / 2
        s = icons.place(name, o, x, y, size)
        if label:
            s += text(w / 2, h - 14, label, label_size, "#ffffff", o, label_size * 0.22)
        return s
    return draw


def round_button(base, d, colours, icon, icon_size=None, **kw):
    put_button(base, d, d, colours, icon_content(icon, icon_size or d * 0.6, d / 2, d / 2 + 1),
               round_=True, **kw)


def labelled_button(base, w, h, colours, icon, label, icon_size, label_size, **kw):
    ih = h - label_size - 10
    put_button(base, w, h, colours,
               icon_content(icon, icon_size, w / 2, ih / 2 + 6, label, label_size, w, h), **kw)


# ---------------------------------------------------------------- scenery

def background():
    w, h = DESIGN_W, DESIGN_H
    sky_id, sky = vgrad([(0, "#6ec3f2"), (0.62, "#c4ebff"), (1, "#e6f7ff")])
    far_id, far = vgrad([(0, "#b7e68c"), (1, "#97d46a")])
    near_id, near = vgrad([(0, "#86d25a"), (1, "#5cb43a")])
    fid, f = blur(30)
    body = f'<rect width="{w}" height="{h}" fill="url(#{sky_id})"/>'
    # a low, soft glow of sun behind the hills keeps the top calm for buttons
    body += f'<ellipse cx="568" cy="470" rx="420" ry="90" fill="#fffbe6" opacity="0.7" filter="url(#{fid})"/>'
    body += (f'<path d="M0,492 C160,430 300,452 430,478 C560,504 700,430 860,440 '
             f'C980,448 1060,470 1136,458 L1136,640 L0,640 Z" fill="url(#{far_id})"/>')
    body += (f'<path d="M0,548 C140,506 280,518 420,546 C560,574 720,520 880,528 '
             f'C1000,534 1080,552 1136,540 L1136,640 L0,640 Z" fill="url(#{near_id})"/>')
    # a few quiet flowers in the grass, clear of the lesson board (x 268..868, down to y 615)
    # except the one at x 520, which only the other scenes show
    for x, y, c in ((90, 590, BERRY[0]), (250, 610, SUN[0]), (520, 600, "#ffffff"),
                    (810, 626, SUN[0]), (930, 592, BERRY[0]), (1070, 616, "#ffffff")):
        petals = "".join(
            f'<circle cx="{x + 6 * math.cos(a):.1f}" cy="{y + 6 * math.sin(a):.1f}" r="4.5" fill="{c}" opacity="0.85"/>'
            for a in [i * math.pi * 2 / 5 for i in range(5)])
        body += petals + f'<circle cx="{x}" cy="{y}" r="3.5" fill="{SUN[1]}" opacity="0.9"/>'
    put("bg.png", w, h, body, sky + far + near + f)


def cloud_svg(w, h):
    gid, g = vgrad([(0, "#ffffff"), (0.7, "#ffffff"), (1, "#dcefff")])
    d = cloud_path(w / 2, h / 2 + 2, w - 12, h - 14)
    return (f'<path d="{d}" fill="url(#{gid})" stroke="#bfe0f5" stroke-width="3" '
            'stroke-linejoin="round"/>'), g


def cloud():
    body, g = cloud_svg(260, 124)
    put("cloud.png", 260, 124, body, g)


def loading_bg():
    w, h = DESIGN_W, DESIGN_H
    gid, g = rgrad([(0, "#fffdf5"), (0.6, "#fff1c9"), (1, "#ffd98a")], 0.5, 0.55, 0.75)
    rays = ""
    for i in range(16):
        a0 = math.radians(i * 22.5)
        a1 = math.radians(i * 22.5 + 9)
        cx, cy, r = 568, 340, 900
        rays += (f'<path d="M{cx},{cy} L{cx + r * math.cos(a0):.1f},{cy + r * math.sin(a0):.1f} '
                 f'L{cx + r * math.cos(a1):.1f},{cy + r * math.sin(a1):.1f} Z" fill="#ffffff" opacity="0.16"/>')
    ground_id, gg = vgrad([(0, "#ffe3a3"), (1, "#f7c86a")])
    body = (f'<rect width="{w}" height="{h}" fill="url(#{gid})"/>{rays}'
            f'<path d="M0,560 C300,530 836,530 1136,560 L1136,640 L0,640 Z" fill="url(#{ground_id})"/>')
    put("Loading/bg.png", w, h, body, g + gg)


def paper_pieces():
    # Nine in ten pieces are tinted by the game (a random colour multiplied
    # into the picture), so the paper is nearly white: the tint shows as the
    # colour drawn, not muddied by the paper's own. The faint pastels and the
    # outline keep the untinted tenth visible on the cream splash.
    shapes = [
        ("#fffbe3", "M5,9 L58,3 L61,38 L8,44 Z", 66, 48),
        ("#fff0f4", "M5,5 L45,5 L45,45 L5,45 Z", 50, 50),
        ("#edfbf0", "M5,44 L29,4 L56,41 Z", 61, 49),
        ("#eef6ff", "M5,14 Q29,0 53,14 L50,38 Q29,26 8,41 Z", 58, 46),
    ]
    for i, (c, d, w, h) in enumerate(shapes, 1):
        body = (f'<path d="{d}" fill="{c}" stroke="{darker(c, 0.22)}" stroke-width="1.5" '
                'stroke-linejoin="round"/>'
                f'<path d="{d}" fill="#ffffff" opacity="0.5" transform="translate(2,-1) scale(0.7)"/>')
        put(f"Loading/Zhi{i}.png", w, h, body)


# ---------------------------------------------------------------- logo (Tumble Nook)

def box_front_svg(w=240, h=160):
    gid, g = vgrad([(0, "#f4b567"), (1, "#d98b3a")])
    body = (f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="14" fill="url(#{gid})" '
            f'stroke="#9a5a1c" stroke-width="4"/>'
            f'<rect x="{w / 2 - 18}" y="3" width="36" height="{h - 6}" fill="#f9d9a0" opacity="0.8"/>'
            # a friendly face
            f'<circle cx="{w / 2 - 44}" cy="{h / 2 - 4}" r="9" fill="{INK}"/>'
            f'<circle cx="{w / 2 + 44}" cy="{h / 2 - 4}" r="9" fill="{INK}"/>'
            f'<circle cx="{w / 2 - 41}" cy="{h / 2 - 7}" r="3" fill="#fff"/>'
            f'<circle cx="{w / 2 + 47}" cy="{h / 2 - 7}" r="3" fill="#fff"/>'
            f'<path d="M{w / 2 - 22},{h / 2 + 18} Q{w / 2},{h / 2 + 40} {w / 2 + 22},{h / 2 + 18}" '
            f'fill="none" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>'
            f'<circle cx="{w / 2 - 66}" cy="{h / 2 + 16}" r="10" fill="{BERRY[0]}" opacity="0.45"/>'
            f'<circle cx="{w / 2 + 66}" cy="{h / 2 + 16}" r="10" fill="{BERRY[0]}" opacity="0.45"/>')
    return w, h, body, g


def box_back_svg(w=240, h=34):
    return w, h, (f'<path d="M3,31 L20,4 L{w - 20},4 L{w - 3},31 Z" fill="#8a4f1a" '
                  f'stroke="#6b3a10" stroke-width="3" stroke-linejoin="round"/>'), ""


def flap_svg(left, w=124, h=26):
    d = (f"M2,4 L{w - 10},2 L{w - 2},{h - 4} L2,{h - 3} Z" if left
         else f"M{w - 2},4 L10,2 L2,{h - 4} L{w - 2},{h - 3} Z")
    return w, h, (f'<path d="{d}" fill="#eaa55a" stroke="#9a5a1c" stroke-width="3" '
                  'stroke-linejoin="round"/>'), ""


def shadow_svg(w=260, h=44):
    fid, f = blur(6)
    return w, h, (f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="{w / 2 - 16}" ry="{h / 2 - 10}" '
                  f'fill="#7a4a10" opacity="0.35" filter="url(#{fid})"/>'), f


def wordmark(size, w, h, cy):
    """'Tumble Nook' in the maker's colours."""
    letters = "Tumble Nook"
    cols = [BERRY[0], SUN[0], LEAF[0], SKY[0]]
    spans = "".join(
        f'<tspan fill="{cols[i % 4]}">{ch}</tspan>' if ch != " " else " "
        for i, ch in enumerate(letters))
    back = text(w / 2, cy, letters, size, "#ffffff", "#ffffff", size * 0.34)
    front = (f'<text x="{w / 2}" y="{cy}" font-family="Comic Neue" font-weight="bold" '
             f'font-size="{size}" text-anchor="middle" stroke="{INK}" '
             f'stroke-width="{size * 0.09:.1f}" stroke-linejoin="round" paint-order="stroke">'
             f'{spans}</text>')
    fid, f = blur(3)
    shadow = (f'<g filter="url(#{fid})" opacity="0.35" transform="translate(0,5)">'
              f'{text(w / 2, cy, letters, size, "#7a4a10", "#7a4a10", size * 0.34)}</g>')
    return shadow + back + front, f


def tumble_svg():
    w, h = 620, 130
    body, f = wordmark(96, w, h, 96)
    return w, h, body, f


def logo_stamp():
    # The maker's logo stamped on saved pictures: the little box and the name.
    w, h = 400, 124
    bw, bh, bbody, bdefs = box_front_svg()
    mark, f = wordmark(46, 508, 70, 52)
    cream_id, cg = vgrad([(0, "#fffaf0"), (1, "#ffeccc")])
    body = (f'<rect x="4" y="4" width="{w - 8}" height="{h - 8}" rx="28" fill="url(#{cream_id})" '
            f'stroke="{CREAM[1]}" stroke-width="3" opacity="0.92"/>'
            f'<g transform="translate(16,26) scale(0.46)">{bbody}</g>'
            f'<g transform="translate(2,8)">{mark}</g>'
            + text(256, 102, "drawings", 26, INK, "#ffffff", 6))
    put("gameSave/tumbleNook.png", w, h, body, bdefs + f + cg)


def sheet(path_png, frames):
    """Pack frames [(name, w, h, body, defs)] in rows; returns frame rects."""
    x = y = 0
    row_h = 0
    max_w = 1024
    rects = {}
    parts = []
    defs_all = ""
    sw = 0
    for name, w, h, body, defs in frames:
        w, h = int(math.ceil(w)), int(math.ceil(h))
        if x + w > max_w:
            x, y = 0, y + row_h + 2
            row_h = 0
        rects[name] = (x, y, w, h)
        parts.append(f'<svg x="{x}" y="{y}" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
                     f'overflow="hidden">{body}</svg>')
        defs_all += defs
        x += w + 2
        row_h = max(row_h, h)
        sw = max(sw, x)
    sh = y + row_h
    put(path_png, sw, sh, "".join(parts), defs_all)
    return rects, (sw, sh)


SHEETS = {}


def loading_sheet():
    frames = [
        ("box_front.png",) + box_front_svg(),
        ("box_back.png",) + box_back_svg(),
        ("flap_left.png",) + flap_svg(True),
        ("flap_right.png",) + flap_svg(False),
        ("shadow.png",) + shadow_svg(),
        ("tumble.png",) + tumble_svg(),
    ]
    SHEETS["Loading/Plist"] = sheet("Loading/Plist.png", frames)


def moregame_sheet():
    frames = []
    for pressed, name in ((False, "moregame_1.png"), (True, "moregame_2.png")):
        cw, ch, body, defs = button_svg(100, 100, LEAF, icon_content("grid", 60, 50, 51),
                                        pressed=pressed, round_=True)
        frames.append((name, cw, ch, body, defs))
    games = [("star", SUN), ("heart", BERRY), ("palette", SKY), ("house", LEAF)]
    for i, (ic, col) in enumerate(games, 1):
        cw, ch, body, defs = button_svg(112, 112, col, icon_content(ic, 76, 56, 57), radius=28)
        frames.append((f"game_{i}.png", cw, ch, body, defs))
    SHEETS["moregame/moregame"] = sheet("moregame/moregame.png", frames)


# ---------------------------------------------------------------- main menu

def title():
    w, h = 700, 150
    s = "Drawing School"
    cols = [BERRY[0], SUN[0], LEAF[0], SKY[0]]
    spans = "".join(f'<tspan fill="{cols[i % 4]}">{c}</tspan>' if c != " " else " "
                    for i, c in enumerate(s))
    fid, f = blur(4)
    size = 100
    body = (f'<g filter="url(#{fid})" opacity="0.3" transform="translate(0,7)">'
            + text(w / 2, 108, s, size, "#1d3550", "#1d3550", 34) + '</g>'
            + text(w / 2, 108, s, size, "#ffffff", "#ffffff", 34)
            + f'<text x="{w / 2}" y="108" font-family="Comic Neue" font-weight="bold" '
              f'font-size="{size}" text-anchor="middle" stroke="{INK}" stroke-width="8" '
              f'stroke-linejoin="round" paint-order="stroke">{spans}</text>')
    put("hello/title.png", w, h, body, f)


def main_menu():
    labelled_button("hello/iearnDrawing", 300, 220, SKY, "trace", "Learn", 140, 50)
    labelled_button("hello/freeDrawing", 300, 220, LEAF, "palette", "Draw", 140, 50)

    def gallery(o):
        return icons.place("frame", o, 58, 56, 80) + text(160, 72, "Gallery", 40, "#ffffff", o, 9)
    put_button("hello/photo", 240, 110, SUN, gallery)
    round_button("hello/praise", 100, BERRY, "star", 66)
    round_button("hello/link", 100, SKY, "house", 64)
    round_button("hello/email", 100, SKY, "envelope", 62)
    round_button("hello/music_1", 100, SUN, "note", 62, suffixes=("_1.png", "_2.png"))
    round_button("hello/music_2", 100, SUN, "note_off", 62, suffixes=("_1.png", "_2.png"))

    # the "new" badge: a speech bubble whose tail points at the button
    w, h = 104, 72
    gid, g = vgrad([(0, lighter(BERRY[0], 0.25)), (1, BERRY[0])])
    d = ("M18,4 H86 Q100,4 100,18 V40 Q100,54 86,54 H84 L96,70 L70,54 H18 Q4,54 4,40 "
         "V18 Q4,4 18,4 Z")
    put("hello/bubble.png", w, h,
        f'<path d="{d}" fill="url(#{gid})" stroke="{BERRY[1]}" stroke-width="3" '
        'stroke-linejoin="round"/>', g)
    put("hello/new_1.png", 84, 42, text(42, 33, "NEW", 32, "#ffffff", BERRY[1], 6))
    put("hello/new_2.png", 84, 42, text(42, 33, "NEW", 32, SUN[0], BERRY[1], 6))


# ---------------------------------------------------------------- catalogue

CATEGORY = [("Sky", SKY), ("Animals", SUN), ("Garden", LEAF),
            ("On the move", BERRY), ("At home", SKY), ("Play", SUN)]


def art_sky():
    rb = "".join(
        f'<path d="M{118 - r},146 A{r},{r} 0 0 1 {118 + r},146" fill="none" stroke="{c}" stroke-width="12"/>'
        for r, c in ((86, BERRY[0]), (74, SUN[0]), (62, LEAF[0]), (50, SKY[0])))
    rays = "".join(
        f'<line x1="{170 + 34 * math.cos(a):.1f}" y1="{52 + 34 * math.sin(a):.1f}" '
        f'x2="{170 + 48 * math.cos(a):.1f}" y2="{52 + 48 * math.sin(a):.1f}" stroke="{SUN[1]}" '
        'stroke-width="7" stroke-linecap="round"/>' for a in [i * math.pi / 4 for i in range(8)])
    sun = f'<circle cx="170" cy="52" r="26" fill="{SUN[0]}" stroke="{SUN[1]}" stroke-width="4"/>'
    cl, g = cloud_svg(130, 66)
    return rb + rays + sun + f'<g transform="translate(6,98)">{cl}</g>', g


def art_cat():
    o = INK
    head = (f'<path d="M50,70 L46,18 L86,50 Q118,40 150,50 L190,18 L186,70 '
            f'Q204,150 118,158 Q32,150 50,70 Z" fill="#ffb547" stroke="{o}" stroke-width="5" '
            'stroke-linejoin="round"/>')
    inner = (f'<path d="M58,56 L56,32 L78,50 Z" fill="#ffd6e2"/>'
             f'<path d="M178,56 L180,32 L158,50 Z" fill="#ffd6e2"/>')
    eyes = (f'<ellipse cx="90" cy="96" rx="11" ry="15" fill="{o}"/>'
            f'<ellipse cx="146" cy="96" rx="11" ry="15" fill="{o}"/>'
            '<circle cx="94" cy="90" r="4" fill="#fff"/><circle cx="150" cy="90" r="4" fill="#fff"/>')
    nose = f'<path d="M110,118 L126,118 L118,127 Z" fill="{BERRY[0]}" stroke="{o}" stroke-width="3" stroke-linejoin="round"/>'
    mouth = f'<path d="M104,132 Q118,144 118,128 Q118,144 132,132" fill="none" stroke="{o}" stroke-width="4" stroke-linecap="round"/>'
    wh = "".join(f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{o}" stroke-width="3" stroke-linecap="round"/>'
                 for x1, y1, x2, y2 in ((86, 124, 44, 116), (86, 132, 46, 138),
                                        (150, 124, 192, 116), (150, 132, 190, 138)))
    return head + inner + eyes + nose + mouth + wh, ""


def flower_at(x, y, r, petal, centre="#ffd23f"):
    o = INK
    ps = "".join(
        f'<circle cx="{x + r * math.cos(a):.1f}" cy="{y + r * math.sin(a):.1f}" r="{r * 0.72:.1f}" '
        f'fill="{petal}" stroke="{o}" stroke-width="4"/>'
        for a in [i * math.pi * 2 / 6 - math.pi / 2 for i in range(6)])
    return ps + f'<circle cx="{x}" cy="{y}" r="{r * 0.7:.1f}" fill="{centre}" stroke="{o}" stroke-width="4"/>'


def art_garden():
    o = INK
    stem = f'<path d="M100,90 Q96,130 104,168" fill="none" stroke="{LEAF[1]}" stroke-width="8" stroke-linecap="round"/>'
    leaf = (f'<path d="M102,140 Q70,120 60,140 Q80,156 102,140 Z" fill="{LEAF[0]}" stroke="{o}" stroke-width="4"/>'
            f'<path d="M160,150 Q190,130 196,146 Q180,162 160,150 Z" fill="{LEAF[0]}" stroke="{o}" stroke-width="4"/>')
    stem2 = f'<path d="M160,100 Q158,136 160,168" fill="none" stroke="{LEAF[1]}" stroke-width="7" stroke-linecap="round"/>'
    tulip = (f'<path d="M140,64 L148,84 L160,62 L172,84 L180,64 Q186,102 160,106 Q134,102 140,64 Z" '
             f'fill="{BERRY[0]}" stroke="{o}" stroke-width="4" stroke-linejoin="round"/>')
    return stem + stem2 + leaf + tulip + flower_at(98, 76, 24, "#ffffff"), ""


def art_car():
    o = INK
    body = (f'<path d="M24,130 L24,104 Q26,92 40,90 L70,88 L92,56 Q98,50 108,50 L162,50 '
            f'Q172,50 178,58 L200,90 Q214,92 214,106 L214,130 Z" fill="{SKY[0]}" stroke="{o}" '
            'stroke-width="5" stroke-linejoin="round"/>')
    win = (f'<path d="M84,88 L102,62 L128,62 L128,88 Z" fill="#e9f7ff" stroke="{o}" stroke-width="4" stroke-linejoin="round"/>'
           f'<path d="M140,88 L140,62 L162,62 L182,88 Z" fill="#e9f7ff" stroke="{o}" stroke-width="4" stroke-linejoin="round"/>')
    lamp = f'<circle cx="204" cy="106" r="6" fill="{SUN[0]}" stroke="{o}" stroke-width="3"/>'
    wheels = "".join(f'<circle cx="{x}" cy="132" r="22" fill="{INK}"/><circle cx="{x}" cy="132" r="9" fill="#d9d9e0"/>'
                     for x in (70, 170))
    road = f'<path d="M10,156 H226" stroke="{o}" stroke-width="5" stroke-linecap="round" opacity="0.35"/>'
    return road + body + win + lamp + wheels, ""


def art_house():
    o = INK
    chimney = f'<rect x="150" y="30" width="22" height="40" fill="{BERRY[1]}" stroke="{o}" stroke-width="4"/>'
    roof = f'<path d="M30,90 L118,24 L206,90 Z" fill="{BERRY[0]}" stroke="{o}" stroke-width="5" stroke-linejoin="round"/>'
    wall = f'<rect x="50" y="86" width="136" height="80" fill="#fff4dc" stroke="{o}" stroke-width="5" stroke-linejoin="round"/>'
    door = f'<path d="M102,166 V124 Q118,108 134,124 V166 Z" fill="{SUN[0]}" stroke="{o}" stroke-width="4"/>'
    win = "".join(f'<rect x="{x}" y="104" width="28" height="28" rx="4" fill="{SKY[0]}" stroke="{o}" stroke-width="4"/>'
                  for x in (62, 146))
    return chimney + roof + wall + door + win, ""


def art_play():
    o = INK
    cx, cy, r = 96, 104, 58
    segs = ""
    cols = (BERRY[0], "#ffffff", SUN[0], "#ffffff", SKY[0], "#ffffff")
    for i, c in enumerate(cols):
        a0, a1 = math.radians(i * 60 - 90), math.radians(i * 60 - 30)
        segs += (f'<path d="M{cx},{cy} L{cx + r * math.cos(a0):.1f},{cy + r * math.sin(a0):.1f} '
                 f'A{r},{r} 0 0 1 {cx + r * math.cos(a1):.1f},{cy + r * math.sin(a1):.1f} Z" fill="{c}"/>')
    ball = segs + f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="{o}" stroke-width="5"/>'
    ball += f'<circle cx="{cx}" cy="{cy}" r="10" fill="{LEAF[0]}" stroke="{o}" stroke-width="3"/>'
    st = (f'<path d="{rounded_star_path(176, 70, 34, 15)}" fill="{SUN[0]}" stroke="{o}" '
          'stroke-width="4" stroke-linejoin="round"/>')
    return ball + st, ""


ARTS = [art_sky, art_cat, art_garden, art_car, art_house, art_play]


def catalogue():
    n = 270
    for i, ((name, col), art) in enumerate(zip(CATEGORY, ARTS), 1):
        fill, outline = col
        fid, f = blur(4)
        gid, g = vgrad([(0, "#fffdf6"), (1, "#fff1d6")])
        bid, bg = vgrad([(0, lighter(fill, 0.2)), (1, fill)])
        art_svg, adefs = art()
        body = (f'<rect x="10" y="14" width="{n - 20}" height="{n - 20}" rx="40" fill="#1d3550" '
                f'opacity="0.28" filter="url(#{fid})"/>'
                f'<rect x="8" y="6" width="{n - 16}" height="{n - 18}" rx="40" fill="url(#{bid})" '
                f'stroke="{outline}" stroke-width="4"/>'
                f'<rect x="22" y="20" width="{n - 44}" height="{n - 90}" rx="28" fill="url(#{gid})"/>'
                f'<g transform="translate({(n - 236) / 2},{24})">{art_svg}</g>'
                + text(n / 2, n - 26, name, 40 if len(name) < 9 else 34, "#ffffff", outline, 9))
        put(f"select_1/category_{i}.png", n, n, body, f + g + bg + adefs)

        # the category title of the lesson list
        size = 76
        tw = int(70 + 0.56 * size * len(name))
        sfid, sf = blur(3)
        tbody = (f'<g filter="url(#{sfid})" opacity="0.3" transform="translate(0,6)">'
                 + text(tw / 2, 84, name, size, "#1d3550", "#1d3550", 26) + '</g>'
                 + text(tw / 2, 84, name, size, "#ffffff", "#ffffff", 26)
                 + text(tw / 2, 84, name, size, fill, outline, 8))
        put(f"select_1/text_{i}.png", tw, 110, tbody, sf)

    # page arrows (wheel, gallery and tool windows); prev is the mirror image
    put_button("select_1/btn", 56, 80, SUN, icon_content("chevron", 44, 30, 40), radius=20)
    round_button("select_1/arrow", 110, SUN, "chevron", 62)
    round_button("return", 96, BERRY, "back", 60)

    # lesson cards: cream, with a number badge; the line previews sit on top
    for k in range(1, 7):
        col = [SKY, SUN, LEAF, BERRY, SKY, SUN][k - 1]

        def card(o, k=k, col=col):
            badge = (f'<circle cx="30" cy="30" r="22" fill="{col[0]}" stroke="{col[1]}" stroke-width="3"/>'
                     + text(30, 42, str(k), 32, "#ffffff", col[1], 6))
            return badge
        put_button(f"select_2/lesson_{k}", 250, 180, ("#fffaf0", SKY[1]), card, radius=30)


def comments():
    w, h = DESIGN_W, DESIGN_H
    put("commentsWindow/shade.png", w, h, f'<rect width="{w}" height="{h}" fill="#10233a" opacity="0.45"/>')
    pw, ph = 640, 420
    fid, f = blur(6)
    body = (f'<rect x="12" y="18" width="{pw - 24}" height="{ph - 28}" rx="44" fill="#10233a" opacity="0.3" filter="url(#{fid})"/>'
            f'<rect x="8" y="8" width="{pw - 16}" height="{ph - 24}" rx="44" fill="{CREAM[0]}" stroke="{SUN[1]}" stroke-width="6"/>'
            f'<rect x="22" y="22" width="{pw - 44}" height="{ph - 52}" rx="32" fill="none" stroke="{SUN[0]}" stroke-width="4" stroke-dasharray="2 14" stroke-linecap="round"/>')
    put("commentsWindow/window.png", pw, ph, body, f)
    labelled = lambda o, s, ic: (icons.place(ic, o, 44, 45, 50) + text(122, 60, s, 42, "#ffffff", o, 9))
    put_button("commentsWindow/cancel", 210, 90, SKY, lambda o: labelled(o, "Later", "close"))
    put_button("commentsWindow/rate", 210, 90, LEAF, lambda o: labelled(o, "Rate", "star"))
    # the title picture is a JPEG (no alpha): it carries the panel's own cream
    tw, th = 520, 190
    stars = "".join(
        f'<path d="{rounded_star_path(140 + i * 60, 150, 26, 12)}" fill="{SUN[0]}" stroke="{SUN[1]}" '
        'stroke-width="4" stroke-linejoin="round"/>' for i in range(5))
    tb = (f'<rect width="{tw}" height="{th}" fill="{CREAM[0]}"/>'
          + text(tw / 2, 58, "Do you like", 46, SKY[0], SKY[1], 7)
          + text(tw / 2, 110, "Drawing School?", 52, BERRY[0], BERRY[1], 7) + stars)
    put("commentsWindow/title.jpg", tw, th, tb)


# ---------------------------------------------------------------- lesson hub

def hub():
    labelled_button("iearnDrawing/demonstration", 124, 124, SKY, "eye", "Watch", 70, 28)
    labelled_button("iearnDrawing/drawing", 124, 124, SUN, "trace", "Trace", 76, 28)
    labelled_button("iearnDrawing/coloring", 124, 124, LEAF, "brush", "Colour", 72, 28)

    # the paper the lesson is drawn on: the light-blue guide needs a light,
    # calm ground (the sky behind it is light blue too)
    bw, bh = 600, 470
    fid, f = blur(5)
    put("iearnDrawing/board.png", bw, bh,
        f'<rect x="8" y="14" width="{bw - 16}" height="{bh - 20}" rx="34" fill="#1d3550" opacity="0.25" filter="url(#{fid})"/>'
        f'<rect x="5" y="5" width="{bw - 10}" height="{bh - 14}" rx="34" fill="#fffdf6" stroke="{CREAM[1]}" stroke-width="4"/>', f)

    # the pen: tip at (0.07, 0.03) of the picture from its bottom-left corner
    s = 128
    tipx, tipy = 0.07 * s, s - 0.03 * s
    ang = -45  # along the diagonal up to the right
    L = 150
    body_w = 26
    ux, uy = math.cos(math.radians(ang)), math.sin(math.radians(ang))
    px, py = -uy, ux

    def at(t, off):
        return f"{tipx + ux * t + px * off:.2f},{tipy + uy * t + py * off:.2f}"
    hw = body_w / 2
    cone = f"M{at(0, 0)} L{at(30, -hw)} L{at(30, hw)} Z"
    lead = f"M{at(0, 0)} L{at(11, -hw * 11 / 30)} L{at(11, hw * 11 / 30)} Z"
    body = f"M{at(30, -hw)} L{at(L - 30, -hw)} L{at(L - 30, hw)} L{at(30, hw)} Z"
    stripe = f"M{at(30, -hw / 3)} L{at(L - 30, -hw / 3)} L{at(L - 30, hw / 3)} L{at(30, hw / 3)} Z"
    band = f"M{at(L - 30, -hw)} L{at(L - 22, -hw)} L{at(L - 22, hw)} L{at(L - 30, hw)} Z"
    rub = f"M{at(L - 22, -hw)} L{at(L - 8, -hw)} Q{at(L, -hw)} {at(L, 0)} Q{at(L, hw)} {at(L - 8, hw)} L{at(L - 22, hw)} Z"
    st = 'stroke="#5a3a10" stroke-width="2.5" stroke-linejoin="round"'
    pen = (f'<path d="{body}" fill="{SUN[0]}" {st}/>'
           f'<path d="{stripe}" fill="#ffe07a"/>'
           f'<path d="{cone}" fill="#f6d2a0" {st}/>'
           f'<path d="{lead}" fill="{INK}"/>'
           f'<path d="{band}" fill="#c8c8d2" {st}/>'
           f'<path d="{rub}" fill="#ff9bb0" {st}/>')
    put("iearnDrawing/pen.png", s, s, pen)

    # the tracing window: a header strip above a plain panel for the thumbnails
    w, h = TRACE_WINDOW_W, TRACE_WINDOW_H
    fid, f = blur(4)
    body = (f'<rect x="8" y="12" width="{w - 16}" height="{h - 18}" rx="26" fill="#1d3550" opacity="0.25" filter="url(#{fid})"/>'
            f'<rect x="6" y="6" width="{w - 12}" height="{h - 14}" rx="26" fill="#fffdf6" stroke="{SKY[1]}" stroke-width="4"/>'
            f'<path d="M6,32 Q6,6 32,6 H{w - 32} Q{w - 6},6 {w - 6},32 V40 H6 Z" fill="{SKY[0]}" stroke="{SKY[1]}" stroke-width="4" stroke-linejoin="round"/>'
            + "".join(f'<circle cx="{w / 2 + dx}" cy="23" r="6" fill="#ffffff" opacity="0.9"/>' for dx in (-24, 0, 24)))
    put("iearnDrawing/drawing/window.png", w, h, body, f)


# ---------------------------------------------------------------- colouring scene

def rgbc(c):
    return rgb_hex(c)


def crayon_shape(cx, cy, length, width, colour, angle=0, outline=None):
    """A crayon centred at (cx, cy), tip pointing along `angle` (degrees, SVG)."""
    c = rgbc(colour)
    o = outline or (darker(c, 0.45) if luminance(c) > 60 else "#8a8a96")
    hw = width / 2
    Lh = length / 2
    tip = length * 0.22
    dark = darker(c, 0.22)
    s = (f'<g transform="translate({cx},{cy}) rotate({angle})">'
         f'<path d="M{-Lh + 4},{-hw} H{Lh - tip} L{Lh - 4},{-hw * 0.28} Q{Lh},0 {Lh - 4},{hw * 0.28} '
         f'L{Lh - tip},{hw} H{-Lh + 4} Q{-Lh},{hw} {-Lh},{hw - 4} V{-hw + 4} Q{-Lh},{-hw} {-Lh + 4},{-hw} Z" '
         f'fill="{c}" stroke="{o}" stroke-width="3" stroke-linejoin="round"/>'
         f'<rect x="{-Lh * 0.55}" y="{-hw}" width="{length * 0.5}" height="{width}" fill="{dark}" opacity="0.35"/>'
         f'<path d="M{-Lh * 0.55},{-hw} V{hw} M{-Lh * 0.55 + length * 0.5},{-hw} V{hw}" stroke="{o}" stroke-width="2" opacity="0.6"/>'
         f'<path d="M{-Lh * 0.4},{-hw * 0.45} H{Lh - tip - 6}" stroke="#ffffff" stroke-width="3" stroke-linecap="round" opacity="0.4"/>'
         '</g>')
    return s


def splat(cx, cy, r, colour, seed=0):
    c = rgbc(colour)
    o = darker(c, 0.4) if luminance(c) > 60 else "#8a8a96"
    pts = []
    n = 14
    for i in range(n):
        a = i * 2 * math.pi / n
        rr = r * (1.0 + 0.12 * math.sin(3 * a + seed) + 0.08 * math.cos(5 * a + seed * 2))
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    d = "M" + " ".join(
        f"{(pts[i][0] + pts[(i + 1) % n][0]) / 2:.1f},{(pts[i][1] + pts[(i + 1) % n][1]) / 2:.1f} "
        f"Q{pts[(i + 1) % n][0]:.1f},{pts[(i + 1) % n][1]:.1f}" for i in range(n))
    first = f"{(pts[0][0] + pts[1][0]) / 2:.1f},{(pts[0][1] + pts[1][1]) / 2:.1f}"
    d += f" {first} Z"
    return (f'<path d="{d}" fill="{c}" stroke="{o}" stroke-width="3" stroke-linejoin="round"/>'
            f'<ellipse cx="{cx - r * 0.3:.1f}" cy="{cy - r * 0.35:.1f}" rx="{r * 0.28:.1f}" ry="{r * 0.16:.1f}" '
            f'fill="#ffffff" opacity="0.45" transform="rotate(-25 {cx - r * 0.3:.1f} {cy - r * 0.35:.1f})"/>')


def paper_sheet(cx, cy, w, h, colour):
    c = rgbc(colour)
    o = "#7c7c88" if luminance(c) > 60 else "#9a9aa8"
    x0, y0 = cx - w / 2, cy - h / 2
    fold = 24
    return (f'<path d="M{x0},{y0} H{x0 + w - fold} L{x0 + w},{y0 + fold} V{y0 + h} H{x0} Z" fill="{c}" '
            f'stroke="{o}" stroke-width="3" stroke-linejoin="round"/>'
            f'<path d="M{x0 + w - fold},{y0} V{y0 + fold} H{x0 + w}" fill="{mix(c, "#888888", 0.25)}" '
            f'stroke="{o}" stroke-width="3" stroke-linejoin="round"/>')


def tool_tile(content_fn):
    """Tool pictures: the tool on a soft round tile (so a tap anywhere on it counts)."""
    w, h = 128, 104
    fid, f = blur(2.5)
    gid, g = vgrad([(0, "#ffffff"), (1, "#e3f3fd")])
    body = (f'<rect x="6" y="10" width="{w - 12}" height="{h - 14}" rx="30" fill="#1d3550" opacity="0.25" filter="url(#{fid})"/>'
            f'<rect x="5" y="5" width="{w - 10}" height="{h - 14}" rx="30" fill="url(#{gid})" stroke="{SKY[1]}" stroke-width="3"/>'
            + content_fn(w, h - 8))
    return w, h, body, f + g


def brush_shape(cx, cy, colour, scale=1.0):
    c = rgbc(colour)
    o = "#5a3a10"
    k = scale
    return (f'<g transform="translate({cx},{cy}) rotate(-35) scale({k})">'
            f'<rect x="-10" y="-8" width="70" height="16" rx="8" fill="#c8773a" stroke="{o}" stroke-width="3"/>'
            f'<rect x="-26" y="-10" width="20" height="20" fill="#d0d0da" stroke="{o}" stroke-width="3"/>'
            f'<path d="M-26,-10 C-44,-10 -58,-4 -64,0 C-58,4 -44,10 -26,10 Z" fill="{c}" '
            f'stroke="{darker(c, 0.4) if luminance(c) > 60 else "#8a8a96"}" stroke-width="3" stroke-linejoin="round"/>'
            '</g>')


def bucket_shape(cx, cy, colour):
    c = rgbc(colour)
    o = "#355a78"
    po = "#7c7c88" if luminance(c) > 60 else "#9a9aa8"
    return (f'<g transform="translate({cx},{cy})">'
            f'<path d="M-30,-18 Q0,-52 30,-18" fill="none" stroke="{o}" stroke-width="4" stroke-linecap="round"/>'
            f'<path d="M-34,-16 L34,-16 L28,34 Q27,38 23,38 L-23,38 Q-27,38 -28,34 Z" fill="#cfe6f5" stroke="{o}" stroke-width="3" stroke-linejoin="round"/>'
            f'<ellipse cx="0" cy="-16" rx="34" ry="9" fill="{c}" stroke="{po}" stroke-width="3"/>'
            f'<path d="M20,-10 Q24,8 22,16 A5,5 0 0 0 32,16 Q32,4 30,-12 Z" fill="{c}" stroke="{po}" stroke-width="2.5"/>'
            '</g>')


def tools():
    for n, col in enumerate(CRAYON, 1):
        w, h, body, defs = tool_tile(lambda w, h, col=col: crayon_shape(w / 2, h / 2, 104, 30, col, 180 - 20))
        put(f"colourAndFreeDrawing/crayon_{n}.png", w, h, body, defs)
    for n, col in enumerate(BRUSH, 1):
        w, h, body, defs = tool_tile(lambda w, h, col=col: splat(w - 30, h - 22, 13, col, n)
                                     + brush_shape(w / 2 + 8, h / 2 - 6, col))
        put(f"colourAndFreeDrawing/brush_{n}.png", w, h, body, defs)
    for n, col in enumerate(PAPER, 1):
        w, h, body, defs = tool_tile(lambda w, h, col=col: bucket_shape(w / 2, h / 2 + 2, col))
        put(f"colourAndFreeDrawing/paintBucket_{n}.png", w, h, body, defs)

    def eraser(w, h):
        return (f'<g transform="translate({w / 2},{h / 2}) rotate(-20)">'
                f'<rect x="-44" y="-20" width="88" height="40" rx="10" fill="#ff9bb0" stroke="#a01f42" stroke-width="3"/>'
                f'<path d="M-4,-20 H34 Q44,-20 44,-10 V10 Q44,20 34,20 H-4 Z" fill="{SKY[0]}" stroke="{SKY[1]}" stroke-width="3"/>'
                f'<path d="M-36,-10 H-10" stroke="#ffffff" stroke-width="4" stroke-linecap="round" opacity="0.5"/>'
                '</g>')
    w, h, body, defs = tool_tile(eraser)
    put("colourAndFreeDrawing/eraser.png", w, h, body, defs)

    def chartlet(w, h):
        return (f'<g transform="translate({w / 2 - 50},{h / 2 - 48})">'
                + sticker_art("star")[0] + '</g>'
                f'<path d="M{w / 2 + 26},{h / 2 + 10} L{w / 2 + 40},{h / 2 + 40} L{w / 2 + 8},{h / 2 + 30} Z" fill="#ffffff" stroke="{SKY[1]}" stroke-width="3" stroke-linejoin="round"/>')
    w, h, body, defs = tool_tile(chartlet)
    put("colourAndFreeDrawing/chartlet.png", w, h, body, defs)


def window_frame(w, h, colours=SKY):
    fid, f = blur(3)
    body = (f'<rect x="4" y="8" width="{w - 8}" height="{h - 10}" rx="34" fill="#1d3550" opacity="0.28" filter="url(#{fid})"/>'
            f'<rect x="3" y="3" width="{w - 8}" height="{h - 10}" rx="34" fill="#fffaf0" stroke="{colours[1]}" stroke-width="5"/>'
            f'<rect x="16" y="16" width="{w - 34}" height="{h - 36}" rx="24" fill="none" stroke="{colours[0]}" '
            'stroke-width="3" stroke-dasharray="2 12" stroke-linecap="round" opacity="0.7"/>')
    return body, f


def gy(y):
    """Game y (up) to window-picture y (down)."""
    return WINDOW_H - y


def page_dots(page, colours=SKY):
    return "".join(
        f'<circle cx="{WINDOW_W / 2 + dx}" cy="{gy(48)}" r="8" fill="{colours[1] if i == page else "#ffffff"}" '
        f'stroke="{colours[1]}" stroke-width="3"/>' for i, dx in enumerate((-16, 16)))


def crayon_centre(i):
    c = i % 4 or 4
    r = (8 - i) // 4
    return c * 166 - 46, r * 190 + 180


def bucket_centre(i):
    c = i % 4 or 4
    r = (8 - i) // 4
    return c * 165 - 35, r * 194 + 166


def slot(cx, cy, w, h):
    return (f'<rect x="{cx - w / 2 + 4}" y="{gy(cy) - h / 2 + 4}" width="{w - 8}" height="{h - 8}" rx="20" '
            f'fill="#eef8ff" stroke="#cfe6f5" stroke-width="2"/>')


def windows():
    for page in (1, 2):
        for name, draw in (("crayonWindow", lambda cx, cy, col: crayon_shape(cx, gy(cy), 128, 44, col, -90)),
                           ("brushWindow", lambda cx, cy, col: splat(cx, gy(cy), 42, col, cx))):
            frame, f = window_frame(WINDOW_W, WINDOW_H)
            sw = ""
            for i in range(1, 9):
                cx, cy = crayon_centre(i)
                col = (CRAYON if name == "crayonWindow" else BRUSH)[i - 1 + 8 * (page - 1)]
                sw += slot(cx, cy, 110, 150) + draw(cx, cy, col)
            put(f"colourAndFreeDrawing/{name}_{page}.png", WINDOW_W, WINDOW_H,
                frame + sw + page_dots(page - 1), f)
    frame, f = window_frame(WINDOW_W, WINDOW_H)
    sw = ""
    for i in range(1, 9):
        cx, cy = bucket_centre(i)
        sw += slot(cx, cy, 135, 140) + paper_sheet(cx, gy(cy), 96, 112, PAPER[i - 1])
    put("colourAndFreeDrawing/paintBucketWindow_1.png", WINDOW_W, WINDOW_H, frame + sw, f)
    frame, f = window_frame(WINDOW_W, WINDOW_H)
    put("colourAndFreeDrawing/chartletWindow_1.png", WINDOW_W, WINDOW_H, frame, f)


def colouring_controls():
    # the paper: white (tinted with the paper colour), fully opaque inside
    w, h = CANVAS_W, CANVAS_H
    put("colourAndFreeDrawing/canvas.png", w, h,
        f'<rect x="0" y="0" width="{w}" height="{h}" rx="22" fill="#ffffff"/>')
    fw, fh = w + 28, h + 32
    fid, f = blur(5)
    # a quiet frame: pale sun, so it never competes with the child's colours
    gid, g = vgrad([(0, lighter(SUN[0], 0.7)), (1, lighter(SUN[0], 0.45))])
    put("colourAndFreeDrawing/canvasFrame.png", fw, fh,
        f'<rect x="6" y="12" width="{fw - 12}" height="{fh - 14}" rx="32" fill="#1d3550" opacity="0.3" filter="url(#{fid})"/>'
        f'<rect x="3" y="3" width="{fw - 6}" height="{fh - 10}" rx="32" fill="url(#{gid})" stroke="{SUN[1]}" stroke-width="4"/>', f + g)

    round_button("colourAndFreeDrawing/save", 96, LEAF, "camera", 62)
    round_button("colourAndFreeDrawing/prev", 84, SKY, "undo", 54)
    round_button("colourAndFreeDrawing/next", 84, SKY, "redo", 54)
    round_button("colourAndFreeDrawing/delete", 84, BERRY, "trash", 52)
    round_button("colourAndFreeDrawing/close", 50, BERRY, "close", 30)

    # the panel behind undo / redo / clear
    sw, sh = SHADE_W, SHADE_H
    fid, f = blur(3)
    put("colourAndFreeDrawing/shade.png", sw, sh,
        f'<rect x="6" y="10" width="{sw - 12}" height="{sh - 14}" rx="46" fill="#1d3550" opacity="0.22" filter="url(#{fid})"/>'
        f'<rect x="4" y="4" width="{sw - 8}" height="{sh - 12}" rx="46" fill="{CREAM[0]}" stroke="{CREAM[1]}" stroke-width="3"/>', f)

    # the size bar: "smaller" square at x 3..45, "bigger" square at x 441..483
    bw, bh = SIZEBAR_W, SIZEBAR_H
    body = (f'<rect x="1.5" y="1.5" width="{bw - 3}" height="{bh - 3}" rx="{(bh - 3) / 2}" fill="{CREAM[0]}" '
            f'stroke="{CREAM[1]}" stroke-width="3"/>'
            f'<circle cx="24" cy="22" r="17" fill="{SKY[0]}" stroke="{SKY[1]}" stroke-width="2.5"/>'
            f'<circle cx="24" cy="22" r="5" fill="#ffffff"/>'
            f'<circle cx="462" cy="22" r="17" fill="{SKY[0]}" stroke="{SKY[1]}" stroke-width="2.5"/>'
            f'<circle cx="462" cy="22" r="11" fill="#ffffff"/>')
    put("colourAndFreeDrawing/sizeBar.png", bw, bh, body)
    tw, th = 340, 18
    put("colourAndFreeDrawing/sizeTrack.png", tw, th,
        f'<rect x="1.5" y="1.5" width="{tw - 3}" height="{th - 3}" rx="{(th - 3) / 2}" fill="#e6dcc6" stroke="{CREAM[1]}" stroke-width="2"/>')
    pid, pg = vgrad([(0, lighter(LEAF[0], 0.3)), (1, LEAF[0])])
    put("colourAndFreeDrawing/sizeProgress.png", tw, th,
        f'<rect x="1.5" y="1.5" width="{tw - 3}" height="{th - 3}" rx="{(th - 3) / 2}" fill="url(#{pid})" stroke="{LEAF[1]}" stroke-width="2"/>', pg)
    for name, fill in (("sizeThumb", SUN[0]), ("sizeThumbPressed", darker(SUN[0], 0.12))):
        tid, tg = vgrad([(0, lighter(fill, 0.35)), (1, fill)])
        put(f"colourAndFreeDrawing/{name}.png", 40, 40,
            f'<circle cx="20" cy="20" r="17" fill="url(#{tid})" stroke="{SUN[1]}" stroke-width="3"/>'
            '<circle cx="15" cy="14" r="5" fill="#ffffff" opacity="0.6"/>', tg)

    # the finger trail and the sparkle
    sid, sg = vgrad([(0, "#ffffff", 0), (0.5, "#ffffff", 1), (1, "#ffffff", 0)])
    put("steak.png", 32, 32, f'<rect width="32" height="32" fill="url(#{sid})"/>', sg)
    rid, rg = rgrad([(0, "#ffffff", 1), (0.35, "#ffffff", 0.85), (1, "#ffffff", 0)])
    put("particle.png", 32, 32,
        f'<circle cx="16" cy="16" r="16" fill="url(#{rid})"/>'
        f'<path d="{rounded_star_path(16, 16, 15, 5, 4, -90)}" fill="#ffffff"/>', rg)


# ---------------------------------------------------------------- stickers

def sticker_art(kind):
    """Sticker drawings in a 100 x 100 box."""
    o = INK
    sw = 4
    st = f'stroke="{o}" stroke-width="{sw}" stroke-linejoin="round" stroke-linecap="round"'
    if kind == "star":
        return f'<path d="{rounded_star_path(50, 54, 44, 20)}" fill="{SUN[0]}" {st}/>', ""
    if kind == "heart":
        return f'<path d="{heart_path(50, 52, 88)}" fill="{BERRY[0]}" {st}/>', ""
    if kind == "sun":
        rays = "".join(
            f'<path d="M{50 + 30 * math.cos(a):.1f},{50 + 30 * math.sin(a):.1f} L{50 + 46 * math.cos(a):.1f},{50 + 46 * math.sin(a):.1f}" '
            f'stroke="{SUN[1]}" stroke-width="7" stroke-linecap="round"/>' for a in [i * math.pi / 4 for i in range(8)])
        return rays + (f'<circle cx="50" cy="50" r="26" fill="{SUN[0]}" {st}/>'
                       f'<circle cx="42" cy="46" r="3.5" fill="{o}"/><circle cx="58" cy="46" r="3.5" fill="{o}"/>'
                       f'<path d="M40,58 Q50,66 60,58" fill="none" {st}/>'), ""
    if kind == "flower":
        return (f'<path d="M50,62 V96" stroke="{LEAF[1]}" stroke-width="6" stroke-linecap="round"/>'
                + flower_at(50, 40, 18, "#ff8fb1")), ""
    if kind == "cloud":
        return f'<path d="{cloud_path(50, 52, 92, 62)}" fill="#ffffff" {st}/>', ""
    if kind == "rainbow":
        arcs = "".join(
            f'<path d="M{8 + i * 9},{82} A{42 - i * 9},{42 - i * 9} 0 0 1 {92 - i * 9},82" fill="none" '
            f'stroke="{c}" stroke-width="9"/>' for i, c in enumerate((BERRY[0], SUN[0], LEAF[0], SKY[0])))
        return (f'<path d="M4,82 A46,46 0 0 1 96,82 H62 A12,12 0 0 0 38,82 Z" fill="none" {st}/>' + arcs
                + f'<path d="M4,82 A46,46 0 0 1 96,82 M38,82 A12,12 0 0 1 62,82" fill="none" {st}/>'), ""
    if kind == "moon":
        return (f'<path d="M62,8 A42,42 0 1 0 92,70 A34,34 0 1 1 62,8 Z" fill="#ffe680" {st}/>'
                f'<circle cx="40" cy="50" r="3.5" fill="{o}"/>'
                f'<path d="M34,64 Q42,70 50,64" fill="none" {st}/>'), ""
    if kind == "butterfly":
        return (f'<path d="M50,50 C30,10 4,20 10,44 C14,58 40,56 50,50 Z" fill="{SKY[0]}" {st}/>'
                f'<path d="M50,50 C70,10 96,20 90,44 C86,58 60,56 50,50 Z" fill="{SKY[0]}" {st}/>'
                f'<path d="M50,52 C34,60 16,76 28,86 C38,92 48,70 50,52 Z" fill="{BERRY[0]}" {st}/>'
                f'<path d="M50,52 C66,60 84,76 72,86 C62,92 52,70 50,52 Z" fill="{BERRY[0]}" {st}/>'
                f'<rect x="45" y="30" width="10" height="50" rx="5" fill="{INK}"/>'
                f'<path d="M48,32 Q42,18 36,14 M52,32 Q58,18 64,14" fill="none" {st}/>'), ""
    if kind == "fish":
        return (f'<path d="M14,50 C26,22 64,22 76,50 C64,78 26,78 14,50 Z" fill="#ff9a3c" {st}/>'
                f'<path d="M74,50 L96,30 L96,70 Z" fill="#ff9a3c" {st}/>'
                f'<circle cx="32" cy="44" r="5" fill="{o}"/>'
                f'<path d="M46,36 Q54,50 46,64" fill="none" {st}/>'), ""
    if kind == "balloon":
        return (f'<path d="M50,72 Q44,86 54,96" fill="none" {st}/>'
                f'<ellipse cx="50" cy="38" rx="30" ry="34" fill="{BERRY[0]}" {st}/>'
                f'<path d="M44,72 L56,72 L50,64 Z" fill="{BERRY[0]}" {st}/>'
                '<ellipse cx="40" cy="26" rx="7" ry="11" fill="#ffffff" opacity="0.5"/>'), ""
    if kind == "apple":
        return (f'<path d="M50,28 C30,14 8,28 12,54 C16,80 36,96 50,86 C64,96 84,80 88,54 C92,28 70,14 50,28 Z" fill="#ff4b4b" {st}/>'
                f'<path d="M50,28 Q50,14 56,6" fill="none" {st}/>'
                f'<path d="M54,18 Q70,4 80,14 Q68,26 54,18 Z" fill="{LEAF[0]}" {st}/>'), ""
    if kind == "tree":
        return (f'<rect x="42" y="60" width="16" height="34" rx="3" fill="#b06a2c" {st}/>'
                f'<path d="{cloud_path(50, 40, 84, 70)}" fill="{LEAF[0]}" {st}/>'
                f'<circle cx="34" cy="40" r="5" fill="#ff4b4b"/><circle cx="62" cy="30" r="5" fill="#ff4b4b"/>'
                f'<circle cx="60" cy="54" r="5" fill="#ff4b4b"/>'), ""
    if kind == "cat":
        s, _ = art_cat()
        return f'<g transform="translate(-1,4) scale(0.43)">{s}</g>', ""
    if kind == "ladybug":
        return (f'<circle cx="50" cy="24" r="14" fill="{INK}" {st}/>'
                f'<ellipse cx="50" cy="58" rx="36" ry="36" fill="#ff3b3b" {st}/>'
                f'<path d="M50,22 V94" {st}/>'
                + "".join(f'<circle cx="{x}" cy="{y}" r="7" fill="{INK}"/>'
                          for x, y in ((32, 46), (68, 46), (30, 70), (70, 70), (40, 86), (60, 86)))), ""
    if kind == "car":
        s, _ = art_car()
        return f'<g transform="translate(0,14) scale(0.42)">{s}</g>', ""
    if kind == "house":
        s, _ = art_house()
        return f'<g transform="translate(0,6) scale(0.42)">{s}</g>', ""
    if kind == "icecream":
        return (f'<path d="M30,50 L50,96 L70,50 Z" fill="#f2b866" {st}/>'
                f'<path d="M36,60 L62,56 M40,72 L58,68" stroke="#b07a30" stroke-width="3"/>'
                f'<circle cx="50" cy="34" r="22" fill="#ff9bc0" {st}/>'
                f'<path d="M28,46 Q40,56 50,48 Q60,56 72,46" fill="#ff9bc0" {st}/>'
                f'<circle cx="50" cy="10" r="7" fill="#ff3b3b" {st}/>'), ""
    if kind == "crown":
        return (f'<path d="M12,78 L8,30 L32,52 L50,18 L68,52 L92,30 L88,78 Z" fill="{SUN[0]}" {st}/>'
                f'<rect x="12" y="76" width="76" height="12" rx="4" fill="{SUN[1]}" {st}/>'
                f'<circle cx="50" cy="62" r="7" fill="{BERRY[0]}" {st}/>'
                f'<circle cx="28" cy="66" r="5" fill="{SKY[0]}" {st}/>'
                f'<circle cx="72" cy="66" r="5" fill="{LEAF[0]}" {st}/>'), ""
    if kind == "smile":
        return (f'<circle cx="50" cy="50" r="42" fill="{SUN[0]}" {st}/>'
                f'<ellipse cx="36" cy="40" rx="5" ry="8" fill="{o}"/><ellipse cx="64" cy="40" rx="5" ry="8" fill="{o}"/>'
                f'<path d="M28,58 Q50,82 72,58" fill="none" stroke="{o}" stroke-width="6" stroke-linecap="round"/>'
                f'<circle cx="24" cy="58" r="6" fill="{BERRY[0]}" opacity="0.45"/><circle cx="76" cy="58" r="6" fill="{BERRY[0]}" opacity="0.45"/>'), ""
    if kind == "music":
        return (f'<g transform="translate(2,2) scale(0.96)">{icons.note(o)}</g>'
                .replace('fill="#ffffff"', f'fill="{SKY[0]}"')), ""
    raise KeyError(kind)


STICKERS = ["star", "heart", "sun", "flower", "cloud", "rainbow", "moon", "butterfly",
            "fish", "balloon", "apple", "tree", "cat", "ladybug", "car", "house",
            "icecream", "crown", "smile"]


def stickers():
    for k, kind in enumerate(STICKERS, 1):
        art, defs = sticker_art(kind)
        s = STICKER
        body = f'<g transform="translate(2,2) scale({(s - 4) / 100})">{art}</g>'
        put(f"colourAndFreeDrawing/chartlet_{k}.png", s, s, body, defs)


# ---------------------------------------------------------------- gallery

def gallery():
    round_button("photo/delete", 90, BERRY, "trash", 56)


def collect():
    background()
    cloud()
    loading_bg()
    paper_pieces()
    loading_sheet()
    moregame_sheet()
    logo_stamp()
    title()
    main_menu()
    catalogue()
    comments()
    hub()
    tools()
    windows()
    colouring_controls()
    stickers()
    gallery()
    return OUT
