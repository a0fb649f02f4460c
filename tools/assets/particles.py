"""Particle descriptions in the common XML plist format, and their textures.

Every description names its texture by file ("fx_*.png", shipped next to it in assets/) and
carries no embedded image data. Textures are white so that the start and finish colours tint
them. Bursts emit for a fraction of a second (emission rate = maxParticles / particleLifespan);
the praise sparkles have faded out within the 1.5 s after which the game removes them; the shower, steam and
powder run until the tool is put down (duration -1). Sizes are in the parent node's units.
Depends on paint.py.
"""

import math

from paint import Canvas, circle, ellipse, fill, heart, poly, radial, smooth, star

GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA = 1, 770, 771
ADD = (GL_SRC_ALPHA, GL_ONE)
BLEND = (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)

DEFAULTS = {
    "angle": 90.0, "angleVariance": 0.0, "duration": 0.5, "emitterType": 0.0,
    "gravityx": 0.0, "gravityy": 0.0, "maxParticles": 30.0, "maxRadius": 0.0,
    "maxRadiusVariance": 0.0, "minRadius": 0.0, "minRadiusVariance": 0.0,
    "particleLifespan": 1.0, "particleLifespanVariance": 0.0,
    "radialAccelVariance": 0.0, "radialAcceleration": 0.0,
    "rotatePerSecond": 0.0, "rotatePerSecondVariance": 0.0,
    "rotationEnd": 0.0, "rotationEndVariance": 0.0, "rotationStart": 0.0,
    "rotationStartVariance": 0.0, "sourcePositionVariancex": 0.0,
    "sourcePositionVariancey": 0.0, "sourcePositionx": 0.0, "sourcePositiony": 0.0,
    "speed": 100.0, "speedVariance": 0.0, "tangentialAccelVariance": 0.0,
    "tangentialAcceleration": 0.0, "startParticleSize": 20.0, "startParticleSizeVariance": 0.0,
    "finishParticleSize": 10.0, "finishParticleSizeVariance": 0.0, "positionType": 0,
}


def colours(start, finish, start_var=(0, 0, 0, 0), finish_var=(0, 0, 0, 0)):
    out = {}
    for prefix, c in (("startColor", start), ("finishColor", finish),
                      ("startColorVariance", start_var), ("finishColorVariance", finish_var)):
        for ch, v in zip(("Red", "Green", "Blue", "Alpha"), c):
            out[prefix + ch] = float(v)
    return out


SYSTEMS = {
    # the idle twinkle around the title's play button; runs until removed
    "giftShopSuccessStars-1.plist": dict(
        texture="fx_star.png", blend=ADD, duration=-1, maxParticles=24, particleLifespan=1.2,
        particleLifespanVariance=0.4, angle=90, angleVariance=180, speed=30, speedVariance=15,
        sourcePositionVariancex=70, sourcePositionVariancey=70, startParticleSize=34,
        startParticleSizeVariance=10, finishParticleSize=6, rotationStartVariance=180,
        rotationEnd=180, rotationEndVariance=90, positionType=2,
        **colours((1, 0.95, 0.6, 1), (1, 0.6, 0.85, 0), (0, 0.05, 0.3, 0))),
    # stars bursting out of a finished piece (lips, tops, tails)
    "giftShopSuccessStars.plist": dict(
        texture="fx_star.png", blend=ADD, duration=0.4, maxParticles=50, particleLifespan=0.8,
        particleLifespanVariance=0.2, angle=90, angleVariance=180, speed=170, speedVariance=60,
        gravityy=-200, startParticleSize=30, startParticleSizeVariance=10,
        finishParticleSize=8, rotationStartVariance=180, rotationEnd=360,
        rotationEndVariance=180, positionType=2,
        **colours((1, 0.9, 0.4, 1), (1, 0.5, 0.8, 0), (0, 0.1, 0.4, 0))),
    # the burst on the tapped play button
    "fW_Yellow.plist": dict(
        texture="fx_spark.png", blend=ADD, duration=0.25, maxParticles=80, particleLifespan=0.7,
        particleLifespanVariance=0.2, angle=0, angleVariance=180, speed=280, speedVariance=60,
        gravityy=-140, radialAcceleration=-120, startParticleSize=30,
        startParticleSizeVariance=8, finishParticleSize=4, positionType=2,
        **colours((1, 0.92, 0.3, 1), (1, 0.55, 0.05, 0), (0, 0.08, 0.1, 0))),
    # a popped pimple
    "fW_Red.plist": dict(
        texture="fx_spark.png", blend=ADD, duration=0.2, maxParticles=40, particleLifespan=0.5,
        particleLifespanVariance=0.15, angle=0, angleVariance=180, speed=130, speedVariance=40,
        gravityy=-100, startParticleSize=20, startParticleSizeVariance=6, finishParticleSize=2,
        positionType=2, **colours((1, 0.35, 0.45, 1), (1, 0.75, 0.8, 0), (0, 0.1, 0.1, 0))),
    # the swirl on a chosen activity button (radius mode)
    "successParticles.plist": dict(
        texture="fx_spark.png", blend=ADD, emitterType=1, duration=0.6, maxParticles=80,
        particleLifespan=0.8, particleLifespanVariance=0.2, angle=0, angleVariance=180,
        maxRadius=170, maxRadiusVariance=20, minRadius=20, rotatePerSecond=200,
        rotatePerSecondVariance=40, startParticleSize=30, startParticleSizeVariance=8,
        finishParticleSize=4, positionType=2,
        **colours((1, 1, 1, 1), (0.6, 0.85, 1, 0), (0, 0.3, 0.2, 0))),
    # flowers and shine: a step done, a piece worn
    "flowershine3.plist": dict(
        texture="fx_flower.png", blend=BLEND, duration=0.4, maxParticles=40,
        particleLifespan=0.8, particleLifespanVariance=0.2, angle=90, angleVariance=180,
        speed=120, speedVariance=40, gravityy=-60, startParticleSize=36,
        startParticleSizeVariance=10, finishParticleSize=14, rotationStartVariance=180,
        rotationEnd=270, rotationEndVariance=90, positionType=2,
        **colours((1, 0.6, 0.82, 1), (1, 0.9, 0.95, 0), (0, 0.3, 0.15, 0))),
    # a new hairstyle: sparkles all over the hair
    "full_clean.plist": dict(
        texture="fx_spark.png", blend=ADD, duration=0.4, maxParticles=70, particleLifespan=0.8,
        particleLifespanVariance=0.25, angle=90, angleVariance=180, speed=30, speedVariance=20,
        sourcePositionVariancex=170, sourcePositionVariancey=200, startParticleSize=34,
        startParticleSizeVariance=12, finishParticleSize=4, rotationStartVariance=90,
        positionType=2, **colours((1, 1, 0.85, 1), (1, 0.7, 0.9, 0), (0, 0, 0.15, 0))),
    # a new skirt: glitter rising along it
    "particle_for_frontpart.plist": dict(
        texture="fx_star.png", blend=ADD, duration=0.4, maxParticles=50, particleLifespan=0.8,
        particleLifespanVariance=0.2, angle=90, angleVariance=25, speed=90, speedVariance=30,
        sourcePositionVariancex=70, sourcePositionVariancey=150, startParticleSize=22,
        startParticleSizeVariance=8, finishParticleSize=4, rotationEnd=180,
        rotationEndVariance=90, positionType=2,
        **colours((0.7, 0.9, 1, 1), (1, 0.8, 1, 0), (0.3, 0.1, 0, 0))),
    # hearts rising from the eyes when the cucumber treatment ends
    "Pink_Hearts.plist": dict(
        texture="fx_heart.png", blend=BLEND, duration=1.0, maxParticles=30,
        particleLifespan=1.4, particleLifespanVariance=0.3, angle=90, angleVariance=35,
        speed=90, speedVariance=30, gravityy=20, sourcePositionVariancex=30,
        sourcePositionVariancey=10, startParticleSize=40, startParticleSizeVariance=12,
        finishParticleSize=22, rotationStartVariance=20, rotationEndVariance=30,
        positionType=0, **colours((1, 0.45, 0.7, 1), (1, 0.7, 0.85, 0), (0, 0.15, 0.1, 0))),
    # water from the shower head while it is held
    "shower1.plist": dict(
        texture="fx_drop.png", blend=BLEND, duration=-1, maxParticles=140,
        particleLifespan=0.55, particleLifespanVariance=0.1, angle=250, angleVariance=12,
        speed=330, speedVariance=40, gravityy=-420, sourcePositionVariancex=14,
        sourcePositionVariancey=6, startParticleSize=16, startParticleSizeVariance=4,
        finishParticleSize=8, rotationStart=-20, rotationEnd=-20, positionType=0,
        **colours((0.8, 0.93, 1, 0.95), (0.7, 0.88, 1, 0.2), (0.1, 0.05, 0, 0))),
    # steam from the facial steamer
    "smoke.plist": dict(
        texture="fx_smoke.png", blend=BLEND, duration=-1, maxParticles=50,
        particleLifespan=1.6, particleLifespanVariance=0.4, angle=120, angleVariance=15,
        speed=70, speedVariance=20, gravityy=15, sourcePositionVariancex=6,
        sourcePositionVariancey=4, startParticleSize=30, startParticleSizeVariance=8,
        finishParticleSize=90, finishParticleSizeVariance=20, rotationStartVariance=180,
        rotationEnd=90, rotationEndVariance=90, positionType=0,
        **colours((1, 1, 1, 0.55), (1, 1, 1, 0), (0, 0, 0, 0.1))),
    # powder falling from the puff
    "fenshua_android.plist": dict(
        texture="fx_dot.png", blend=BLEND, duration=-1, maxParticles=40,
        particleLifespan=1.0, particleLifespanVariance=0.3, angle=270, angleVariance=60,
        speed=40, speedVariance=20, gravityy=-30, sourcePositionVariancex=30,
        sourcePositionVariancey=10, startParticleSize=12, startParticleSizeVariance=4,
        finishParticleSize=4, positionType=0,
        **colours((1, 0.9, 0.85, 0.85), (1, 0.95, 0.95, 0), (0, 0.05, 0.05, 0.1))),
}

SCREENS = {
    "giftShopSuccessStars-1.plist": {"title"}, "fW_Yellow.plist": {"title"},
    "successParticles.plist": {"select"}, "fW_Red.plist": {"spa"}, "shower1.plist": {"spa"},
    "smoke.plist": {"spa"}, "fenshua_android.plist": {"spa"}, "Pink_Hearts.plist": {"spa"},
    "flowershine3.plist": {"spa", "makeup", "dressup"},
    "giftShopSuccessStars.plist": {"makeup", "dressup"}, "full_clean.plist": {"makeup"},
    "particle_for_frontpart.plist": {"dressup"},
}


def _value(v):
    if isinstance(v, str):
        return "<string>%s</string>" % v
    if isinstance(v, int) and not isinstance(v, bool):
        return "<integer>%d</integer>" % v
    return "<real>%s</real>" % repr(float(v))


def plist_text(desc):
    keys = dict(DEFAULTS)
    desc = dict(desc)
    texture = desc.pop("texture")
    src, dst = desc.pop("blend")
    keys.update({k: float(v) if k not in ("positionType",) else int(v) for k, v in desc.items()})
    keys["blendFuncSource"] = int(src)
    keys["blendFuncDestination"] = int(dst)
    keys["textureFileName"] = texture
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for k in sorted(keys):
        v = keys[k]
        if k == "positionType" or k.startswith("blendFunc"):
            v = int(v)
        lines.append("\t<key>%s</key>" % k)
        lines.append("\t" + _value(v))
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


# --- textures --------------------------------------------------------------------------------

def _glow(ctx, c, r):
    circle(ctx, c, c, r)
    fill(ctx, radial(c, c, r, [(0, (1, 1, 1, 0.55)), (1, (1, 1, 1, 0))]))


def tex_star():
    cv = Canvas(64, 64)
    _glow(cv.ctx, 32, 32)
    star(cv.ctx, 32, 33, 24, 10)
    fill(cv.ctx, radial(32, 32, 24, [(0, (1, 1, 1, 1)), (1, (0.92, 0.92, 0.92, 1))]))
    return cv


def tex_spark():
    cv = Canvas(64, 64)
    ctx = cv.ctx
    _glow(ctx, 32, 30)
    pts = []
    for k in range(8):
        a = -math.pi / 2 + k * math.pi / 4
        r = 30 if k % 2 == 0 else 6
        pts.append((32 + r * math.cos(a), 32 + r * math.sin(a)))
    poly(ctx, pts)
    fill(ctx, (1, 1, 1, 1))
    circle(ctx, 32, 32, 6)
    fill(ctx, (1, 1, 1, 1))
    return cv


def tex_flower():
    cv = Canvas(64, 64)
    ctx = cv.ctx
    for k in range(5):
        a = -math.pi / 2 + k * 2 * math.pi / 5
        ellipse(ctx, 32 + 14 * math.cos(a), 32 + 14 * math.sin(a), 13, 10, a)
        fill(ctx, radial(32, 32, 30, [(0, (1, 1, 1, 1)), (1, (0.9, 0.9, 0.9, 1))]))
    circle(ctx, 32, 32, 8)
    fill(ctx, (1, 0.95, 0.7, 1))
    return cv


def tex_heart():
    cv = Canvas(64, 64)
    heart(cv.ctx, 32, 34, 26)
    fill(cv.ctx, radial(26, 26, 34, [(0, (1, 1, 1, 1)), (1, (0.85, 0.85, 0.85, 1))]))
    return cv


def tex_drop():
    cv = Canvas(32, 48)
    ctx = cv.ctx
    smooth(ctx, [(16, 2), (26, 24), (24, 40), (16, 46), (8, 40), (6, 24)], tension=0.9)
    fill(ctx, radial(12, 30, 22, [(0, (1, 1, 1, 1)), (1, (0.75, 0.9, 1, 0.85))]))
    return cv


def tex_smoke():
    cv = Canvas(64, 64)
    circle(cv.ctx, 32, 32, 31)
    fill(cv.ctx, radial(32, 32, 31, [(0, (1, 1, 1, 0.9)), (0.5, (1, 1, 1, 0.45)),
                                     (1, (1, 1, 1, 0))]))
    return cv


def tex_dot():
    cv = Canvas(32, 32)
    circle(cv.ctx, 16, 16, 15)
    fill(cv.ctx, radial(16, 16, 15, [(0, (1, 1, 1, 1)), (0.6, (1, 1, 1, 0.7)), (1, (1, 1, 1, 0))]))
    return cv


TEXTURES = {"fx_star.png": tex_star, "fx_spark.png": tex_spark, "fx_flower.png": tex_flower,
            "fx_heart.png": tex_heart, "fx_drop.png": tex_drop, "fx_smoke.png": tex_smoke,
            "fx_dot.png": tex_dot}


def build(out):
    used = {}
    for name, desc in SYSTEMS.items():
        out.bytes(name, "particle", plist_text(desc).encode(), screens=SCREENS[name])
        used.setdefault(desc["texture"], set()).update(SCREENS[name])
    for name, make in TEXTURES.items():
        if name not in used:
            raise SystemExit("unused particle texture " + name)
        out.png(name, make(), screens=used[name])
