"""Button icons, each drawn in a 100 x 100 box (SVG coordinates, y down).

Every function takes the outline colour of the button it sits on and returns
SVG. Icons are white with that outline, plus a few accents, so one icon reads
on any of the interface colours.
"""

from svglib import BERRY, INK, LEAF, SKY, SUN, heart_path, rounded_star_path

W = "#ffffff"


def P(d, fill, o, sw=6, extra=""):
    """A path with its outline painted under the fill."""
    return (f'<path d="{d}" fill="{fill}" stroke="{o}" stroke-width="{sw}" '
            f'stroke-linejoin="round" stroke-linecap="round" paint-order="stroke" {extra}/>')


def L(d, colour, sw, extra=""):
    """An open stroke (no fill)."""
    return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{sw}" '
            f'stroke-linejoin="round" stroke-linecap="round" {extra}/>')


def C(cx, cy, r, fill, o, sw=6):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{o}" '
            f'stroke-width="{sw}" paint-order="stroke"/>')


def pencil(o):
    # Diagonal pencil, tip at the lower left.
    body = P("M30,82 L18,86 L22,74 L70,26 L78,34 Z", W, o)
    band = P("M70,26 L78,18 Q82,14 86,18 L90,22 Q94,26 90,30 L78,34 Z", BERRY[0], o)
    tip = P("M30,82 L18,86 L22,74 Z", INK, o, 3)
    stripe = L("M26,78 L74,30", SUN[0], 6)
    return body + L("M26,78 L74,30", SUN[1], 2) + stripe + band + tip


def trace(o):
    # A pencil over a dotted wave: "draw along the line".
    dots = L("M10,80 Q30,50 50,70 T90,60", o, 7, 'stroke-dasharray="1 12"')
    dots2 = L("M10,80 Q30,50 50,70 T90,60", W, 4, 'stroke-dasharray="1 12"')
    return dots + dots2 + f'<g transform="translate(14,-14) scale(0.86)">{pencil(o)}</g>'


def palette(o):
    d = ("M50,12 C76,12 94,30 92,52 C90,68 76,66 68,68 C60,70 64,80 62,84 "
         "C58,92 48,90 40,88 C20,84 8,68 8,50 C8,28 26,12 50,12 Z")
    body = P(d, W, o)
    dots = "".join(C(x, y, 8, c, o, 4) for x, y, c in
                   ((30, 36, BERRY[0]), (52, 28, SUN[0]), (72, 38, LEAF[0]), (26, 60, SKY[0])))
    hole = C(52, 66, 6, o, o, 1)
    return body + dots + hole


def brush(o):
    handle = P("M84,14 L90,20 L54,58 L46,50 Z", W, o)
    ferrule = P("M46,50 L54,58 L48,64 L40,56 Z", "#d9d9e0", o, 4)
    tip = P("M40,56 L48,64 C44,76 30,84 14,86 C16,70 26,58 40,56 Z", BERRY[0], o)
    drop = P("M72,70 C72,70 84,82 84,88 A6,6 0 0 1 72,88 C72,82 72,70 72,70 Z",
             SKY[0], o, 4)
    return handle + ferrule + tip + drop


def star(o, fill=SUN[0]):
    return P(rounded_star_path(50, 53, 42, 19), fill, o, 7)


def heart(o, fill=BERRY[0]):
    return P(heart_path(50, 52, 86), fill, o, 7)


def frame(o):
    outer = P("M12,20 H88 V82 H12 Z", W, o)
    sky = P("M20,28 H80 V74 H20 Z", SKY[0], o, 3)
    hill = P("M20,74 L20,62 Q36,46 52,62 Q66,50 80,60 L80,74 Z", LEAF[0], o, 3)
    sun = C(66, 40, 7, SUN[0], o, 3)
    return outer + sky + sun + hill


def house(o):
    roof = P("M10,48 L50,14 L90,48 Z", BERRY[0], o)
    wall = P("M20,46 H80 V86 H20 Z", W, o)
    door = P("M42,86 V64 Q50,56 58,64 V86 Z", SUN[0], o, 4)
    win = P("M26,54 H38 V66 H26 Z", SKY[0], o, 3) + P("M62,54 H74 V66 H62 Z", SKY[0], o, 3)
    return roof + wall + door + win


def note(o):
    stem = P("M38,24 L80,14 L80,66 L72,66 L72,28 L46,34 L46,74 L38,74 Z", W, o)
    heads = (P("M20,76 a14,10 -20 1 0 28,-6 a14,10 -20 1 0 -28,6 Z", W, o)
             + P("M54,68 a14,10 -20 1 0 28,-6 a14,10 -20 1 0 -28,6 Z", W, o))
    return stem + heads


def note_off(o):
    slash = L("M14,14 L86,86", o, 16) + L("M14,14 L86,86", BERRY[0], 9)
    return f'<g opacity="0.75">{note(o)}</g>' + slash


def back(o):
    # A bold arrow pointing left.
    return P("M10,50 L44,18 L44,36 L86,36 Q92,36 92,42 L92,58 Q92,64 86,64 L44,64 "
             "L44,82 Z", W, o, 7)


def chevron(o):
    return P("M32,14 L76,50 L32,86 L22,72 L50,50 L22,28 Z", W, o, 7)


def play(o):
    return P("M30,14 Q26,12 26,18 L26,82 Q26,88 30,86 L84,54 Q88,50 84,46 Z", W, o, 7)


def camera(o):
    body = P("M10,34 Q10,28 16,28 L32,28 L38,18 L62,18 L68,28 L84,28 Q90,28 90,34 "
             "L90,78 Q90,84 84,84 L16,84 Q10,84 10,78 Z", W, o)
    lens = C(50, 56, 18, SKY[0], o, 5) + C(50, 56, 8, "#ffffff", o, 3)
    flash = C(78, 40, 4, SUN[0], o, 3)
    return body + lens + flash


def undo(o):
    return P("M14,40 L42,14 L42,30 C72,28 90,44 90,66 C90,80 84,88 78,92 "
             "C82,72 72,54 42,56 L42,70 Z", W, o, 7)


def redo(o):
    return f'<g transform="translate(100,0) scale(-1,1)">{undo(o)}</g>'


def trash(o):
    lid = P("M18,24 H82 Q86,24 86,28 V32 H14 V28 Q14,24 18,24 Z", W, o, 6)
    knob = P("M40,24 V16 Q40,12 44,12 H56 Q60,12 60,16 V24", "none", o, 6)
    can = P("M20,36 H80 L74,88 Q73,92 69,92 H31 Q27,92 26,88 Z", W, o, 6)
    ribs = L("M38,46 L40,80 M50,46 L50,80 M62,46 L60,80", o, 5)
    return knob + lid + can + ribs


def close(o):
    d = "M24,14 L50,40 L76,14 L86,24 L60,50 L86,76 L76,86 L50,60 L24,86 L14,76 L40,50 L14,24 Z"
    return P(d, W, o, 7)


def grid(o):
    s = ""
    for i, c in enumerate((BERRY[0], SUN[0], LEAF[0], SKY[0])):
        x, y = 16 + (i % 2) * 38, 16 + (i // 2) * 38
        s += P(f"M{x + 6},{y} H{x + 24} Q{x + 30},{y} {x + 30},{y + 6} V{y + 24} "
               f"Q{x + 30},{y + 30} {x + 24},{y + 30} H{x + 6} Q{x},{y + 30} {x},{y + 24} "
               f"V{y + 6} Q{x},{y} {x + 6},{y} Z", c, o, 5)
    return s


def envelope(o):
    body = P("M10,26 H90 V78 H10 Z", W, o)
    flap = L("M12,28 L50,58 L88,28", o, 6)
    return body + flap


def eye(o):
    lid = P("M6,50 Q50,8 94,50 Q50,92 6,50 Z", W, o)
    iris = C(50, 50, 17, SKY[0], o, 4) + C(50, 50, 7, INK, INK, 1) + C(56, 44, 4, W, W, 1)
    return lid + iris


ALL = {
    "pencil": pencil, "trace": trace, "palette": palette, "brush": brush,
    "star": star, "heart": heart, "frame": frame, "house": house, "note": note,
    "note_off": note_off, "back": back, "chevron": chevron, "play": play,
    "camera": camera, "undo": undo, "redo": redo, "trash": trash, "close": close,
    "grid": grid, "envelope": envelope, "eye": eye,
}


def place(name, o, cx, cy, size):
    """The icon `name` centred at (cx, cy), `size` wide."""
    k = size / 100.0
    return (f'<g transform="translate({cx - size / 2:.2f},{cy - size / 2:.2f}) '
            f'scale({k:.4f})">{ALL[name](o)}</g>')
