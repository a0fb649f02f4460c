"""Item thumbnails for the scrolling lists of the makeup and dress-up panels.

A thumbnail is an image button whose content size the game sets to (panel width, row height)
and which it centres at x 95 (x 85 for tails and bags) in the panel's 148-pixel-wide list. The
image is therefore exactly that size, with its card drawn where the panel's middle falls:
image x 53 (or 63). The art is drawn by a callback in a space where the card's centre is (0, 0),
y up, one unit = one pixel. Depends on layout.py, paint.py and style.py.
"""

import cairo

import layout as L
from paint import Canvas, linear, rounded_rect
from style import card

# Narrow and short enough that the card's outline and its shadow end inside the image, with the
# card centred at image x 53 (the panel's middle for rows at x 95).
CARD_W = 96


def card_centre(item_x):
    """Image x of the panel's middle for a thumbnail centred at item_x in the list."""
    return L.PANEL[0] / 2 - (item_x - L.THUMB_W / 2)


def thumbnail(h, draw, item_x=95, top="#ffffff", bottom="#ffe1ef"):
    cv = Canvas(L.THUMB_W, h)
    ctx = cv.ctx
    cx = card_centre(item_x)
    x0 = cx - CARD_W / 2
    y0, card_h = 5, h - 14
    card(cv, x0, y0, CARD_W, card_h, top, bottom, r=16, shade_dy=3, shade_blur=2.5)
    ctx.save()
    rounded_rect(ctx, x0 + 5, y0 + 5, CARD_W - 10, card_h - 10, 12)
    ctx.clip()
    ctx.set_matrix(cairo.Matrix(1, 0, 0, -1, cx, y0 + card_h / 2))
    draw(ctx, CARD_W - 10, card_h - 10)
    ctx.restore()
    # soft shine over the card
    shine = (card_h - 16) * 0.35
    rounded_rect(ctx, x0 + 8, y0 + 8, CARD_W - 16, shine, 10)
    ctx.set_source(linear(0, y0 + 8, 0, y0 + 8 + shine, [(0, (1, 1, 1, 0.45)),
                                                        (1, (1, 1, 1, 0))]))
    ctx.fill()
    return cv


def fit(ctx, box_w, box_h, art_w, art_h, centre, margin=0.9):
    """Scales and moves the current space so an art region of art_w x art_h around centre
    (in the art's own coordinates) fits the card."""
    s = min(box_w / art_w, box_h / art_h) * margin
    ctx.scale(s, s)
    ctx.translate(-centre[0], -centre[1])
    return s
