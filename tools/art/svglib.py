"""Small helpers for writing the game's pictures as SVG.

Everything here returns SVG text. Coordinates are SVG's (y down); the scene
files use the game's (y up), which only matters in make_scenes.py.
"""

import math

# The interface palette: sky blue, sun yellow, leaf green, berry red, cream.
# Each entry is (fill, outline). Outlines are the same hue, darker.
SKY = ("#4fb3e8", "#2273a8")
SUN = ("#ffcc33", "#c98a10")
LEAF = ("#6cc24a", "#3b8420")
BERRY = ("#e5476b", "#a01f42")
CREAM = ("#fff4dc", "#c9a46a")
INK = "#3b2f3f"          # soft near-black for line details
FONT = "Comic Neue"      # fonts-comic-neue, SIL Open Font License 1.1


def hex_rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in rgb)


def mix(c, other, t):
    a, b = hex_rgb(c), hex_rgb(other)
    return rgb_hex([a[i] + (b[i] - a[i]) * t for i in range(3)])


def darker(c, t=0.16):
    return mix(c, "#000000", t)


def lighter(c, t=0.3):
    return mix(c, "#ffffff", t)


def luminance(c):
    r, g, b = hex_rgb(c)
    return 0.299 * r + 0.587 * g + 0.114 * b


def doc(w, h, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<defs>{defs}</defs>{body}</svg>')


_ids = [0]


def uid(prefix):
    _ids[0] += 1
    return f"{prefix}{_ids[0]}"


def vgrad(stops, gid=None):
    """Vertical linear gradient; stops = [(offset 0..1, colour[, opacity])]."""
    gid = gid or uid("g")
    s = "".join(
        f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a[0] if a else 1}"/>'
        for o, c, *a in stops)
    return gid, f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">{s}</linearGradient>'


def rgrad(stops, cx=0.5, cy=0.5, r=0.5, gid=None):
    gid = gid or uid("r")
    s = "".join(
        f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a[0] if a else 1}"/>'
        for o, c, *a in stops)
    return gid, (f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">{s}'
                 '</radialGradient>')


def blur(std, fid=None):
    fid = fid or uid("f")
    return fid, (f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%">'
                 f'<feGaussianBlur stdDeviation="{std}"/></filter>')


def text(x, y, s, size, fill="#ffffff", outline="#000000", width=None,
         anchor="middle", weight="bold", extra=""):
    """Large text with a round outline drawn under the fill."""
    width = width if width is not None else max(4, size * 0.16)
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-weight="{weight}" '
            f'font-size="{size}" text-anchor="{anchor}" fill="{fill}" '
            f'stroke="{outline}" stroke-width="{width}" stroke-linejoin="round" '
            f'paint-order="stroke" {extra}>{s}</text>')


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(pts)


def rounded_star_path(cx, cy, r_out, r_in, n=5, rot=-90):
    return "M" + " L".join(star_points(cx, cy, r_out, r_in, n, rot).split(" ")) + "Z"


def heart_path(cx, cy, s):
    """Heart about s wide, centred at (cx, cy)."""
    k = s / 100.0

    def p(x, y):
        return f"{cx + (x - 50) * k:.2f},{cy + (y - 52) * k:.2f}"
    return (f"M{p(50, 88)} C{p(20, 66)} {p(2, 48)} {p(6, 30)} "
            f"C{p(10, 12)} {p(36, 6)} {p(50, 26)} "
            f"C{p(64, 6)} {p(90, 12)} {p(94, 30)} "
            f"C{p(98, 48)} {p(80, 66)} {p(50, 88)} Z")


def cloud_path(cx, cy, w, h):
    """A puffy cloud, w x h, centred."""
    x0, y0 = cx - w / 2, cy - h / 2

    def p(fx, fy):
        return f"{x0 + fx * w:.2f},{y0 + fy * h:.2f}"
    return (f"M{p(0.12, 0.95)} "
            f"C{p(-0.04, 0.95)} {p(-0.04, 0.55)} {p(0.16, 0.55)} "
            f"C{p(0.14, 0.22)} {p(0.42, 0.12)} {p(0.5, 0.35)} "
            f"C{p(0.56, 0.0)} {p(0.86, 0.02)} {p(0.84, 0.42)} "
            f"C{p(1.04, 0.42)} {p(1.06, 0.95)} {p(0.86, 0.95)} Z")


def outlined(shape_svg_fill, outline, width):
    """Draw a shape with its outline painted under the fill (crisper edge)."""
    return shape_svg_fill.replace(
        "/>", f' stroke="{outline}" stroke-width="{width}" stroke-linejoin="round" '
        'stroke-linecap="round" paint-order="stroke"/>', 1)
