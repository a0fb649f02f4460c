#!/usr/bin/python3
"""Prepares a state dump of the makeup screen for the bare-composition floor
(../shared/perf/floor): the dump names no image for widget buttons, so the category buttons,
lock badges and thumbnails get theirs from their node names, and the widgets that lie wholly
outside their scroll view's rect (which the game clips away) are marked hidden. Partly visible
rows stay whole, so the floor draws a little more than the game does there.
usage: makeup_floor_dump.py IN.json OUT.json"""
import json
import re
import sys

BUTTONS = {1: "hair_btn_1.png", 2: "eye_btn_2.png", 3: "blusher_btn_4.png", 4: "lip_btn_5.png",
           5: "lash_btn_6.png", 6: "shadow_btn_7.png", 7: "earing_btn_8.png",
           8: "neckalce_btn_9.png"}
THUMBNAILS = {"hairItems": "hair_thumb%d.png", "lensItems": "lens_thumb%d.png",
              "blusherItems": "blusher_thumb%d.png", "lipItems": "lip_thumb%d.png",
              "lashItems": "lash_thumb%d.png", "shadowItems": "shadow_thumb_%d.png",
              "earringItems": "earing_thumb%d.png", "necklaceItems": "necklace_thumb%d.png"}


def overlaps(a, b):
    return not (a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or
                a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1])


def walk(node, clip):
    if node.get("class") == "ScrollView":
        clip = node["box"]
    if node.get("class") == "WidgetButton":
        m = re.match(r"([A-Za-z]+?)(\d+)$", node.get("name", ""))
        if m:
            base, k = m.group(1), int(m.group(2))
            if base == "categoryButtons":
                node["image"] = BUTTONS[k]
            elif base == "lockBadges":
                node["image"] = "get_free_btn.png"
            elif base in THUMBNAILS:
                node["image"] = THUMBNAILS[base] % k
        if clip and not overlaps(node["box"], clip):
            node["visible"] = False
    for child in node.get("children", []):
        walk(child, clip)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        dump = json.load(f)
    for node in dump["nodes"]:
        walk(node, None)
    with open(sys.argv[2], "w") as f:
        json.dump(dump, f)


if __name__ == "__main__":
    main()
