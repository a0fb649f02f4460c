"""Lays generated images out on a checkerboard, for looking at the art while drawing it.

  preview.py OUT.png FILE.png [FILE.png ...]
Depends on Pillow only.
"""

import sys

from PIL import Image, ImageDraw


def main(dest, files, width=1500):
    imgs = [(f, Image.open(f).convert("RGBA")) for f in files]
    x = y = row_h = 0
    places = []
    for f, im in imgs:
        w, h = im.size
        if x + w > width and x > 0:
            x, y, row_h = 0, y + row_h + 20, 0
        places.append((x, y, im, f))
        x += w + 20
        row_h = max(row_h, h)
    H = y + row_h + 20
    sheet = Image.new("RGBA", (width, H), (255, 255, 255, 255))
    d = ImageDraw.Draw(sheet)
    for yy in range(0, H, 16):
        for xx in range(0, width, 16):
            if (xx // 16 + yy // 16) % 2:
                d.rectangle([xx, yy, xx + 15, yy + 15], fill=(222, 222, 222, 255))
    for x, y, im, f in places:
        sheet.alpha_composite(im, (x, y))
        d.rectangle([x, y, x + im.size[0] - 1, y + im.size[1] - 1], outline=(0, 160, 255, 255))
    sheet.save(dest)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
