"""Contact sheets: each screen's assets laid out where the game puts them.

A small scene-graph compositor that follows the engine's rules (position, anchor, scale,
rotation clockwise in degrees, children in the parent's unscaled coordinates, negative z drawn
before the parent) renders one 768 x 1024 PNG per screen into docs/screens/, plus "-marks"
variants with the named target points drawn over the art, for checking by eye that nothing
floats off the face. Depends on pycairo and layout.py; reads the generated assets.
"""

import math
import os

import cairo

import layout as L

ASSETS = None
_cache = {}


def img(name):
    if name not in _cache:
        path = os.path.join(ASSETS, name)
        if not os.path.exists(path):
            raise SystemExit("contact sheet needs a missing asset: " + name)
        _cache[name] = cairo.ImageSurface.create_from_png(path)
    return _cache[name]


class Node:
    def __init__(self, image=None, pos=(0, 0), anchor=(0.5, 0.5), scale=1.0, rotation=0.0,
                 opacity=1.0, z=0, flip=False, visible=True, size=None, children=None,
                 clip=None):
        self.image = image
        self.pos = pos
        self.anchor = anchor
        self.scale = scale if isinstance(scale, tuple) else (scale, scale)
        self.rotation = rotation
        self.opacity = opacity
        self.z = z
        self.flip = flip
        self.visible = visible
        self.children = list(children or [])
        self.size = size
        self.clip = clip

    def add(self, *nodes):
        self.children.extend(nodes)
        return self

    def content(self):
        if self.size:
            return self.size
        if self.image:
            s = img(self.image)
            return s.get_width(), s.get_height()
        return 0, 0

    def draw(self, ctx):
        if not self.visible:
            return
        w, h = self.content()
        ctx.save()
        ctx.translate(*self.pos)
        ctx.rotate(-math.radians(self.rotation))
        ctx.scale(*self.scale)
        ctx.translate(-self.anchor[0] * w, -self.anchor[1] * h)
        if self.clip:
            ctx.rectangle(*self.clip)
            ctx.clip()
        kids = sorted(enumerate(self.children), key=lambda kv: (kv[1].z, kv[0]))
        for _, k in kids:
            if k.z < 0:
                k.draw(ctx)
        if self.image:
            ctx.save()
            ctx.translate(0, h)
            ctx.scale(1, -1)
            iw, ih = img(self.image).get_width(), img(self.image).get_height()
            if (iw, ih) != (w, h):
                ctx.scale(w / iw, h / ih)
            if self.flip:
                ctx.translate(w, 0)
                ctx.scale(-1, 1)
            ctx.set_source_surface(img(self.image), 0, 0)
            ctx.paint_with_alpha(self.opacity)
            ctx.restore()
        for _, k in kids:
            if k.z >= 0:
                k.draw(ctx)
        ctx.restore()


class Mark:
    """A debugging overlay: a cross or a box at a point of some node's space."""

    def __init__(self, pos, colour=(0, 0.8, 1, 1), box=None, label=None, z=1000):
        self.pos, self.colour, self.box, self.label, self.z = pos, colour, box, label, z
        self.visible = True
        self.children = []

    def draw(self, ctx):
        x, y = self.pos
        ctx.save()
        ctx.set_source_rgba(*self.colour)
        ctx.set_line_width(2)
        if self.box:
            w, h = self.box
            ctx.rectangle(x - w / 2, y - h / 2, w, h)
            ctx.stroke()
        ctx.move_to(x - 7, y)
        ctx.line_to(x + 7, y)
        ctx.move_to(x, y - 7)
        ctx.line_to(x, y + 7)
        ctx.stroke()
        ctx.restore()


def render(root_nodes, path, size=L.SCREEN, background=(0.12, 0.1, 0.14)):
    w, h = size
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surf)
    if background:
        ctx.set_source_rgb(*background)
        ctx.paint()
    ctx.set_matrix(cairo.Matrix(1, 0, 0, -1, 0, h))
    for n in sorted(enumerate(root_nodes), key=lambda kv: (kv[1].z, kv[0])):
        n[1].draw(ctx)
    surf.write_to_png(path)


def sprite(name, pos, **kw):
    return Node(name, pos, **kw)


def build_all(assets, dest):
    global ASSETS
    ASSETS = assets
    _cache.clear()
    os.makedirs(dest, exist_ok=True)
    import screens
    # the photo screen shows a snapshot of the dress-up scene: make one the way the game does
    snap = os.path.join(ASSETS, ".snapshot.png")
    render(screens.snapshot(), snap)
    try:
        for name, builder in screens.SHEETS:
            size = getattr(builder, "size", L.SCREEN)
            for variant, marks in (("", False), ("-marks", True)):
                if marks and not getattr(builder, "marks", False):
                    continue
                render(builder(marks), os.path.join(dest, name + variant + ".png"), size)
    finally:
        os.remove(snap)
        _cache.pop(".snapshot.png", None)
