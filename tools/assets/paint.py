"""Drawing toolkit shared by every asset module.

A Canvas wraps a cairo ARGB32 surface. Art is drawn either in plain pixel coordinates (y down,
used for UI pieces) or, for anything that must land on a spot the game names, in the parent
node's coordinates (y up): Canvas.place() sets the cairo matrix so that drawing happens in the
coordinates of the node the sprite is a child of. PIL is used only for blurs (soft shadows,
glows) and for turning a surface into straight RGB(A) rows. Depends on pycairo and Pillow (Debian python3-cairo,
python3-pil); no randomness without an explicit seed, so output bytes are repeatable.
"""

import math
import random
import struct
import zlib

import cairo
from PIL import Image, ImageFilter

FONT = "DejaVu Sans"


# --- colours --------------------------------------------------------------------------------

def rgb(hexstr, a=1.0):
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


def mix(c1, c2, t):
    c1, c2 = _c(c1), _c(c2)
    return tuple(c1[i] + (c2[i] - c1[i]) * t for i in range(4))


def lighten(c, t):
    return mix(c, (1, 1, 1, _c(c)[3]), t)


def darken(c, t):
    return mix(c, (0, 0, 0, _c(c)[3]), t)


def alpha(c, a):
    c = _c(c)
    return (c[0], c[1], c[2], a)


def _c(c):
    if isinstance(c, str):
        return rgb(c)
    if len(c) == 3:
        return (c[0], c[1], c[2], 1.0)
    return tuple(c)


def source(ctx, c):
    if isinstance(c, cairo.Pattern):
        ctx.set_source(c)
    else:
        ctx.set_source_rgba(*_c(c))


# --- canvas ---------------------------------------------------------------------------------

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = int(w), int(h)
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, self.w, self.h)
        self.ctx = cairo.Context(self.surface)
        self.ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        self.ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        self._world = cairo.Matrix()

    def place(self, pos, anchor=(0.5, 0.5), scale=1.0):
        """Draw from now on in the parent's coordinates (y up) of a sprite of this canvas's size
        placed at pos with the given anchor and uniform scale."""
        blx = pos[0] - anchor[0] * self.w * scale
        bly = pos[1] - anchor[1] * self.h * scale
        self._world = cairo.Matrix(1.0 / scale, 0, 0, -1.0 / scale, -blx / scale,
                                   self.h + bly / scale)
        self.ctx.set_matrix(self._world)
        return self

    def local(self):
        """Draw in the image's own coordinates, origin bottom-left, y up (the way the engine
        places children of a sprite)."""
        self._world = cairo.Matrix(1, 0, 0, -1, 0, self.h)
        self.ctx.set_matrix(self._world)
        return self

    def pixels(self):
        self._world = cairo.Matrix()
        self.ctx.set_matrix(self._world)
        return self

    def reset(self):
        self.ctx.set_matrix(self._world)

    def flipped(self):
        """True while drawing in a y-up space (text must then be mirrored back)."""
        return self._world.yy < 0

    def to_pil(self):
        self.surface.flush()
        return Image.frombuffer("RGBA", (self.w, self.h), bytes(self.surface.get_data()), "raw",
                                "BGRa", self.surface.get_stride(), 1).copy()

    def paste_pil(self, img, op=cairo.OPERATOR_OVER, opacity=1.0):
        """Composites a PIL RGBA image of the canvas's size over the canvas."""
        surf = pil_surface(img)
        self.ctx.save()
        self.ctx.set_matrix(cairo.Matrix())
        self.ctx.set_operator(op)
        self.ctx.set_source_surface(surf, 0, 0)
        self.ctx.paint_with_alpha(opacity)
        self.ctx.restore()

    def layer(self):
        """A blank canvas of the same size and drawing space, for blurred passes."""
        other = Canvas(self.w, self.h)
        other._world = self._world
        other.ctx.set_matrix(self._world)
        return other

    def image(self, other, x=0, y=0, opacity=1.0):
        self.ctx.save()
        self.ctx.set_matrix(cairo.Matrix())
        self.ctx.set_source_surface(other.surface, x, y)
        self.ctx.paint_with_alpha(opacity)
        self.ctx.restore()


def pil_surface(img):
    img = img.convert("RGBA")
    data = bytearray(img.convert("RGBa").tobytes("raw", "BGRa"))
    w, h = img.size
    return cairo.ImageSurface.create_for_data(data, cairo.FORMAT_ARGB32, w, h, w * 4)


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def save(canvas, path):
    """Writes the canvas as an 8-bit PNG, RGB when every pixel is opaque.

    Every row is stored unfiltered. The art is flat colour and soft gradients, where runs of
    equal pixels compress best as they are: the whole art comes out about a fifth smaller than
    with adaptive filtering, and the game decodes it about a third faster (there is no filter
    to undo)."""
    img = canvas.to_pil()
    if img.getextrema()[3][0] == 255:
        img = img.convert("RGB")
    w, h = img.size
    channels = 3 if img.mode == "RGB" else 4
    raw = img.tobytes()
    stride = w * channels
    rows = b"".join(b"\0" + raw[y * stride:(y + 1) * stride] for y in range(h))
    header = struct.pack(">IIBBBBB", w, h, 8, 2 if channels == 3 else 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
                _chunk(b"IDAT", zlib.compress(rows, 9)) + _chunk(b"IEND", b""))


# --- effects --------------------------------------------------------------------------------

def soft(canvas, draw, radius, opacity=1.0):
    """Runs draw(ctx) on a separate layer, blurs it and composites it over the canvas."""
    lay = canvas.layer()
    draw(lay.ctx)
    img = lay.to_pil().convert("RGBa").filter(ImageFilter.GaussianBlur(radius))
    canvas.paste_pil(img.convert("RGBA"), opacity=opacity)


def shadow(canvas, path, dx=0, dy=6, radius=6, colour=(0.2, 0.05, 0.15, 0.35)):
    """A blurred drop shadow of path(ctx), offset by (dx, dy) pixels on the image."""
    def draw(ctx):
        ctx.save()
        m = ctx.get_matrix()
        ctx.set_matrix(cairo.Matrix(m.xx, m.yx, m.xy, m.yy, m.x0 + dx, m.y0 + dy))
        path(ctx)
        source(ctx, colour)
        ctx.fill()
        ctx.restore()
    soft(canvas, draw, radius)


# --- paths ----------------------------------------------------------------------------------

def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry, angle=0.0):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def circle(ctx, cx, cy, r):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)


def star(ctx, cx, cy, r_out, r_in, points=5, rot=-math.pi / 2):
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / points
        (ctx.line_to if i else ctx.move_to)(cx + r * math.cos(a), cy + r * math.sin(a))
    ctx.close_path()


def heart(ctx, cx, cy, s, up=-1):
    """A heart of width about 2s centred at (cx, cy); up=-1 for y-down pixel space, +1 for y-up."""
    u = up
    ctx.move_to(cx, cy - u * 0.95 * s)
    ctx.curve_to(cx - 0.25 * s, cy - u * 0.55 * s, cx - 1.05 * s, cy - u * 0.2 * s,
                 cx - 1.0 * s, cy + u * 0.35 * s)
    ctx.curve_to(cx - 0.95 * s, cy + u * 0.85 * s, cx - 0.3 * s, cy + u * 0.95 * s,
                 cx, cy + u * 0.5 * s)
    ctx.curve_to(cx + 0.3 * s, cy + u * 0.95 * s, cx + 0.95 * s, cy + u * 0.85 * s,
                 cx + 1.0 * s, cy + u * 0.35 * s)
    ctx.curve_to(cx + 1.05 * s, cy - u * 0.2 * s, cx + 0.25 * s, cy - u * 0.55 * s,
                 cx, cy - u * 0.95 * s)
    ctx.close_path()


def smooth(ctx, pts, closed=True, tension=1.0):
    """A Catmull-Rom curve through the points, as cairo Bezier segments."""
    n = len(pts)
    if n < 2:
        return
    ctx.move_to(*pts[0])
    rng = range(n if closed else n - 1)
    for i in rng:
        p0 = pts[(i - 1) % n] if closed or i > 0 else pts[0]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if closed or i + 2 < n else pts[-1]
        t = tension / 6.0
        c1 = (p1[0] + (p2[0] - p0[0]) * t, p1[1] + (p2[1] - p0[1]) * t)
        c2 = (p2[0] - (p3[0] - p1[0]) * t, p2[1] - (p3[1] - p1[1]) * t)
        ctx.curve_to(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
    if closed:
        ctx.close_path()


def poly(ctx, pts, closed=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if closed:
        ctx.close_path()


def mirror_x(pts, cx):
    return [(2 * cx - x, y) for (x, y) in pts]


# --- fills ----------------------------------------------------------------------------------

def linear(x0, y0, x1, y1, stops):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for off, c in stops:
        g.add_color_stop_rgba(off, *_c(c))
    return g


def radial(cx, cy, r, stops, fx=None, fy=None, r0=0.0):
    g = cairo.RadialGradient(cx if fx is None else fx, cy if fy is None else fy, r0, cx, cy, r)
    for off, c in stops:
        g.add_color_stop_rgba(off, *_c(c))
    return g


def fill(ctx, paint, preserve=False):
    if isinstance(paint, cairo.Pattern):
        ctx.set_source(paint)
    else:
        source(ctx, paint)
    (ctx.fill_preserve if preserve else ctx.fill)()


def stroke(ctx, colour, width, preserve=False):
    source(ctx, colour)
    ctx.set_line_width(width)
    (ctx.stroke_preserve if preserve else ctx.stroke)()


def fill_stroke(ctx, paint, line, width):
    fill(ctx, paint, preserve=True)
    stroke(ctx, line, width)


# --- text -----------------------------------------------------------------------------------

def text(canvas, s, x, y, size, colour="#ffffff", outline=None, outline_w=0.0, bold=True,
         anchor="center", italic=False, shadow_colour=None):
    """Draws a label centred (or left-aligned) on (x, y) = middle of the text's cap height, in
    whatever space the canvas is drawing in."""
    ctx = canvas.ctx
    ctx.save()
    ctx.translate(x, y)
    if canvas.flipped():
        ctx.scale(1, -1)
    ctx.select_font_face(FONT, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ext = ctx.text_extents(s)
    tx = -ext.x_bearing - ext.width / 2 if anchor == "center" else -ext.x_bearing
    ty = -ext.y_bearing - ext.height / 2
    if shadow_colour is not None:
        ctx.move_to(tx + size * 0.04, ty + size * 0.07)
        ctx.text_path(s)
        source(ctx, shadow_colour)
        ctx.fill()
    ctx.move_to(tx, ty)
    ctx.text_path(s)
    if outline is not None and outline_w > 0:
        source(ctx, outline)
        ctx.set_line_width(outline_w)
        ctx.stroke_preserve()
    if isinstance(colour, cairo.Pattern):
        ctx.set_source(colour)
    else:
        source(ctx, colour)
    ctx.fill()
    ctx.restore()
    return ext.width


def text_width(s, size, bold=True):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, 1, 1)
    ctx = cairo.Context(surf)
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    return ctx.text_extents(s).width


# --- small reusable motifs ------------------------------------------------------------------

def sparkle(ctx, cx, cy, r, colour=(1, 1, 1, 0.9)):
    """A four-pointed twinkle."""
    pts = []
    for k in range(8):
        a = -math.pi / 2 + k * math.pi / 4
        rr = r if k % 2 == 0 else r * 0.22
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    ctx.new_path()
    poly(ctx, pts)
    source(ctx, colour)
    ctx.fill()


def bokeh(canvas, rnd, count, box, rmin, rmax, colours):
    ctx = canvas.ctx
    x0, y0, x1, y1 = box
    for _ in range(count):
        cx, cy = rnd.uniform(x0, x1), rnd.uniform(y0, y1)
        r = rnd.uniform(rmin, rmax)
        c = _c(rnd.choice(colours))
        circle(ctx, cx, cy, r)
        fill(ctx, radial(cx, cy, r, [(0, alpha(c, c[3])), (0.7, alpha(c, c[3] * 0.6)),
                                     (1, alpha(c, 0))]))


def seeded(name):
    """A random generator whose seed depends only on the asset name."""
    seed = 0
    for ch in name:
        seed = (seed * 131 + ord(ch)) % 2147483647
    return random.Random(seed)


def gloss(ctx, x, y, w, h, a=0.55):
    """The white highlight across the top of a glossy button."""
    ellipse(ctx, x + w / 2, y + h * 0.3, w * 0.38, h * 0.2)
    fill(ctx, linear(0, y + h * 0.1, 0, y + h * 0.5, [(0, (1, 1, 1, a)), (1, (1, 1, 1, 0))]))


def strip(pts, widths):
    """Outline of a band of varying width along a centre line, for locks of hair, tails,
    braids and straps. Returns points for smooth()."""
    n = len(pts)
    if isinstance(widths, (int, float)):
        widths = [widths] * n
    left, right = [], []
    for i, (x, y) in enumerate(pts):
        ax, ay = pts[max(0, i - 1)]
        bx, by = pts[min(n - 1, i + 1)]
        dx, dy = bx - ax, by - ay
        ln = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / ln, dx / ln
        w = widths[i] / 2.0
        left.append((x + nx * w, y + ny * w))
        right.append((x - nx * w, y - ny * w))
    return left + right[::-1]
