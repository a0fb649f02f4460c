"""The screens as the contact sheets show them: which sprites, where, in which state.

Each builder returns the root nodes of one screen at 768 x 1024 (scaleX = scaleY = scaleMin =
1) with a plausible moment of play (a colour half applied, a piece worn); with marks=True it
adds the target points and boxes the game tests against. Depends on layout.py and sheets.py.
"""

import layout as L
from sheets import Mark, Node, sprite

RED = (1, 0.2, 0.3, 1)
CYAN = (0, 0.85, 1, 1)
YELLOW = (1, 0.9, 0.1, 1)
GREEN = (0.2, 1, 0.4, 1)


def control_bar(positions, slid=None, z=14):
    nodes = [sprite("BT_Menu.png", positions["menu"], z=z)]
    if "next" in positions:
        nodes.append(sprite("BT_Level_Next.png", positions["next"], z=z))
    if "camera" in positions:
        nodes.append(sprite("BT_Camera.png", positions["camera"], z=z))
    if slid:
        for name, x in zip(("BT_Home.png", "BT_Sound.png", "BT_More_Game.png"), slid):
            nodes.append(sprite(name, (x, positions["menu"][1]), z=z))
    return nodes


def scroll_list(panel, items, inner_h, view=(0, 30), scrolled=0.0):
    """Items (image, (x, y)) inside a vertical list child of panel, showing its top."""
    pw, ph = L.PANEL
    vh = ph - 65
    inner = Node(None, (0, vh - inner_h + scrolled), anchor=(0, 0), size=(pw, inner_h))
    for name, pos in items:
        inner.add(sprite(name, pos))
    viewport = Node(None, view, anchor=(0, 0), size=(pw, vh), clip=(0, 0, pw, vh))
    viewport.add(inner)
    panel.add(viewport)
    return panel


# --- makeup ---------------------------------------------------------------------------------

def makeup(marks):
    M = L.MAKEUP
    nodes = [sprite("makeup_bg.png", L.CENTRE)]
    model = sprite("makeup_model.png", L.MAKEUP_MODEL_POS)
    model.add(
        sprite("blusher_1.png", M["blusher"], opacity=0.6),
        sprite("blusher_2.png", M["blusher"], opacity=0.5),
        sprite("makeup_lips.png", M["lips"], opacity=0.3),
        sprite("lips_1.png", M["lips"], opacity=0.8),
        sprite("shadow_1.png", M["shadow"]),
        sprite("white_eyes.png", M["white_eyes"]),
        sprite("lens_2.png", M["lens"]),
        sprite("makeup_liner.png", M["liner"]),
        sprite("lash_3.png", M["lash"]),
        sprite("necklace_2.png", M["necklace"]),
        sprite("earing_2.png", M["earring"]),
        sprite("hair_1.png", M["hair"]),
        sprite("lash_btn_6_1.png", M["wand_left"], opacity=0),
        sprite("blusher_btn_4_1.png", M["blusher_brush"], z=20),
    )
    if marks:
        x0, y0, x1, y1 = L.PAINT_AREA
        model.add(Mark(((x0 + x1) / 2, (y0 + y1) / 2), GREEN, (x1 - x0, y1 - y0)))
        for key in ("blusher", "lips", "shadow", "white_eyes", "necklace", "earring", "hair",
                    "blusher_brush", "shadow_brush", "lipstick"):
            model.add(Mark(M[key], CYAN))
        for p in L.LASH_WAND_PATH_LEFT + L.LASH_WAND_PATH_RIGHT:
            model.add(Mark(p, YELLOW))
    nodes.append(model)
    nodes.append(sprite("table.png", L.MAKEUP_TABLE))
    panel = sprite("grid.png", L.MAKEUP_PANEL)
    rows = [1600, 1400, 1200, 1000, 800, 600, 400, 200]
    scroll_list(panel, [("hair_thumb%d.png" % (i + 1), (95, y)) for i, y in enumerate(rows)], 1700)
    nodes.append(panel)
    bar = Node(None, (0, 0), anchor=(0, 0), size=(768, L.CATEGORY_BAR_H), z=20,
               clip=(0, 0, 768, L.CATEGORY_BAR_H))
    names = ["hair_btn_1.png", "eye_btn_2.png", "blusher_btn_4.png", "lip_btn_5.png",
             "lash_btn_6.png", "shadow_btn_7.png", "earing_btn_8.png", "neckalce_btn_9.png"]
    for i, name in enumerate(names):
        b = sprite(name, (L.CATEGORY_X[i], L.CATEGORY_Y[i]), z=10)
        tag = i + 1
        if tag in L.MAKEUP_ICONS:
            icon, pos, rot = L.MAKEUP_ICONS[tag]
            b.add(sprite(icon, pos, rotation=rot, z=2, opacity=0 if tag == 3 else 1))
        if tag in L.MAKEUP_BADGES:
            b.add(sprite("get_free_btn.png", L.MAKEUP_BADGES[tag]))
        bar.add(b)
    nodes.append(bar)
    nodes += control_bar(L.MAKEUP_BAR, (168, 268, 368) if marks else None)
    return nodes


makeup.marks = True


# --- spa ------------------------------------------------------------------------------------

def spa_face(pimples, layers=True, foam=False, mask=False, dark=True, hairs=True):
    nodes = [sprite("spa_model.png", L.SPA_MODEL_POS)]
    if dark:
        nodes.append(sprite("dark_under_eye.png", L.SPA_DARK_CIRCLES))
    for p in pimples:
        nodes.append(sprite("acne.png", p))
    if hairs:
        for i, p in enumerate(L.SPA_BROW_LEFT):
            nodes.append(sprite("brow_Left%d.png" % (i + 1), p))
        for i, p in enumerate(L.SPA_BROW_RIGHT):
            nodes.append(sprite("brow_right%d.png" % (i + 1), p))
    if layers:
        nodes.append(sprite("durt_1.png", L.SPA_BLEMISH))
        nodes.append(sprite("dirt_mask.png", L.SPA_DIRT))
    if foam:
        nodes.append(sprite("soap_mask.png", L.SPA_SOAP))
    if mask:
        nodes.append(sprite("pink_mask1.png", L.SPA_FACE_MASK, opacity=200 / 255))
    nodes.append(sprite("head_towel.png", L.SPA_TOWEL))
    return nodes


def spa_bar(step):
    nodes = control_bar({"menu": L.SPA_BAR["menu"], "next": L.SPA_BAR["next"]})
    if step > 1:
        nodes.append(sprite("previousItem.png", L.SPA_BAR["prev_item"], z=14))
    if step < 4:
        nodes.append(sprite("nextItem.png", L.SPA_BAR["next_item"], z=14))
    return nodes


def spa(marks):
    T = L.SPA_TRAY
    nodes = [sprite("spa_bg.png", L.CENTRE)]
    nodes += spa_face(L.SPA_PIMPLES_A)
    nodes += [sprite("table.png", T["table"]),
              sprite("soap.png", T["soap"], z=11),
              sprite("soap_applier.png", T["soap_applier"], z=12),
              sprite("shower.png", T["shower"], z=13)]
    if marks:
        for p in L.SPA_PIMPLES_A:
            nodes.append(Mark(p, RED, (30, 30)))
        for p in L.SPA_PIMPLES_B:
            nodes.append(Mark(p, YELLOW, (30, 30)))
        for p in L.SPA_BROW_LEFT + L.SPA_BROW_RIGHT:
            nodes.append(Mark(p, CYAN))
        for p in L.SPA_CUKE_TARGETS:
            nodes.append(Mark(p, GREEN, (80 * 0.6, 60 * 0.6)))
        for p in L.SPA_PATCH_TARGETS:
            nodes.append(Mark(p, YELLOW, (80 * 0.9, 60 * 0.9)))
        nodes.append(Mark(L.SPA_CLOSED_EYES, CYAN))
        nodes.append(Mark(L.SPA_DARK_CIRCLES, CYAN))
        nodes.append(sprite("close_eye.png", L.SPA_CLOSED_EYES, z=12, opacity=0.6))
    nodes += spa_bar(1)
    return nodes


spa.marks = True


def spa_tools(marks):
    """Step 2 with a patch on the left eye, the acne remover held over a pimple and the
    tweezers at rest; a probe mark shows where the tools act."""
    T = L.SPA_TRAY
    nodes = [sprite("spa_bg.png", L.CENTRE)]
    nodes += spa_face(L.SPA_PIMPLES_B, layers=False, dark=True)
    nodes += [sprite("table.png", T["table"]),
              sprite("cuke_plate.png", T["plate2"], z=11),
              sprite("yanmo1_mask.png", T["tray_patch_right"], z=12),
              sprite("porch_left.png", L.SPA_PATCH_SNAP[0], z=11),
              sprite("twizzer_shadow.png", T["tweezers"], rotation=20, z=11)]
    # the acne remover held so that its probe is on pimple 3 of layout B
    px, py = L.SPA_PIMPLES_B[2]
    fx, fy = px - L.ACNE_PROBE[0], py - L.ACNE_PROBE[1]
    nodes.append(sprite("acne_remover.png", (fx, fy), rotation=30, z=12))
    # the tweezers held on the first right brow hair
    hx, hy = L.SPA_BROW_RIGHT[0]
    nodes.append(sprite("twizzer_1.png", (hx - L.TWEEZER_PROBE[0], hy - L.TWEEZER_PROBE[1]),
                        rotation=30, z=12))
    if marks:
        nodes.append(Mark((px, py), RED, (20, 20)))
        nodes.append(Mark((hx, hy), RED, (20, 20)))
        nodes.append(Mark((fx, fy), YELLOW))
    nodes += spa_bar(2)
    return nodes


spa_tools.marks = True


def spa_mask(marks):
    """Step 3: the mask rubbed on, cucumbers on the eyes and the clock running."""
    T = L.SPA_TRAY
    nodes = [sprite("spa_bg.png", L.CENTRE)]
    nodes += spa_face([], layers=False, mask=True, dark=False, hairs=False)
    nodes += [sprite("table.png", T["table"]),
              sprite("mask_1.png", T["mask_pot"], z=11),
              sprite("mask1_applier.png", T["mask_applier"], rotation=25, z=12),
              sprite("cuke_plate.png", T["plate3"], z=11),
              sprite("shower.png", T["shower3"], z=13)]
    for p in L.SPA_CUKE_TARGETS:
        nodes.append(sprite("cuke.png", p, z=12))
    c = L.SPA_CLOCK
    nodes += [sprite("clock.png", c, z=11), sprite("minute.png", c, rotation=33, z=11),
              sprite("second.png", c, rotation=200, z=11)]
    nodes += spa_bar(3)
    return nodes


def spa_steam(marks):
    """Step 4: the foam of step 1 left on, the steamer at work, the puff at rest."""
    T = L.SPA_TRAY
    nodes = [sprite("spa_bg.png", L.CENTRE)]
    nodes += spa_face(L.SPA_PIMPLES_A[:2], layers=False, foam=True, dark=False)
    nodes.append(sprite("close_eye.png", L.SPA_CLOSED_EYES, z=12))
    nodes += [sprite("table.png", T["table"]),
              sprite("puff_bottle.png", T["puff_bottle"], z=14),
              sprite("puff_applier.png", T["puff_applier"], z=14),
              sprite("stremer.png", (520, 300), z=14)]
    nodes += spa_bar(4)
    return nodes


# --- dress-up -------------------------------------------------------------------------------

def dressup_model(dress=1, top=None, skirt=None, tail=1, bag=None, hair=1, earring=1,
                  necklace=1, marks=False):
    D = L.DRESSUP
    m = sprite("dressup_model.png", L.DRESSUP_MODEL_POS)
    m.add(sprite("necklace_%d.png" % necklace, D["necklace"], scale=L.DRESSUP_NECKLACE_SCALE))
    m.add(sprite("tail_%d.png" % tail, D["tail"]))
    if dress:
        m.add(sprite("dress_%d.png" % dress, D["dress"]))
    if skirt:
        m.add(sprite("pent_%d.png" % skirt, D["skirt"]))
    if top:
        m.add(sprite("top_%d.png" % top, D["top"]))
    m.add(sprite("earing_%d.png" % earring, D["earring"], scale=L.DRESSUP_EARRING_SCALE))
    m.add(sprite("dressUp_hair%d.png" % hair, D["hair"]))
    if bag:
        m.add(sprite("bag_%d.png" % bag, D["bag"]))
    if marks:
        for key, pos in D.items():
            m.add(Mark(pos, CYAN))
    return m


def dressup_screen(model, list_items, inner_h, marks):
    nodes = [sprite("dressup_bg.png", L.DRESSUP_BG_POS), model]
    panel = sprite("grid.png", L.DRESSUP_PANEL)
    scroll_list(panel, list_items, inner_h)
    nodes.append(panel)
    for k in range(6):
        y = L.DRESSUP_CATEGORY_Y0 - k * L.DRESSUP_CATEGORY_STEP
        b = sprite("dress_button_%d.png" % (k + 1), (L.DRESSUP_CATEGORY_X, y))
        if k + 1 in (2, 4, 6):
            b.add(sprite("get_free_btn.png", L.DRESSUP_BADGE, z=10))
        nodes.append(b)
    nodes += control_bar(L.DRESSUP_BAR, (168, 268, 368) if marks else None)
    return nodes


def dressup(marks):
    rows = [1600 - 200 * i for i in range(8)]
    items = [("hair_thumb%d.png" % (i + 1), (95, y)) for i, y in enumerate(rows)]
    return dressup_screen(dressup_model(marks=marks), items, 1700, marks)


dressup.marks = True


def dressup_outfit(marks):
    rows = [1200 - 150 * i for i in range(8)]
    items = [("tail_thumb%d.png" % (i + 1), (85, y)) for i, y in enumerate(rows)]
    m = dressup_model(dress=None, top=3, skirt=5, tail=4, bag=2, hair=5, earring=3, necklace=2)
    return dressup_screen(m, items, 1275, marks)


def snapshot():
    """What the dress-up scene writes to "RenderedImage.jpg": background, model, title stamp."""
    x, y, scale, rot = L.STAMP
    return [sprite("dressup_bg.png", L.DRESSUP_BG_POS),
            dressup_model(dress=2, tail=2, hair=4, earring=2, necklace=4, bag=1),
            sprite("title.png", (x, y), scale=scale, rotation=rot)]


# --- photo screen ---------------------------------------------------------------------------

def photo(marks):
    frame = sprite("frame.png", L.CENTRE, scale=L.PHOTO_FRAME_SCALE)
    frame.add(Node(".snapshot.png", L.CENTRE, size=L.FRAME, z=-1))
    nodes = [sprite("makeup_bg.png", L.CENTRE), frame]
    for name, key in (("BT_More_Game.png", "more"), ("BT_Home.png", "home"),
                      ("BT_Share.png", "share"), ("BT_Save.png", "save")):
        nodes.append(sprite(name, L.PHOTO_BUTTONS[key], z=50))
    return nodes


# --- title, loading, alert ------------------------------------------------------------------

def title_nodes(buttons_in=True):
    logo = sprite("title.png", L.TITLE_LOGO, anchor=(0.5, 0), z=10)
    for i, p in enumerate(L.TITLE_PARTS):
        logo.add(sprite("title%d.png" % (i + 1), p, anchor=(0.5, 0)))
    play = sprite("play_btn.png", L.PLAY_BUTTON, z=10, rotation=-8)
    play.add(sprite("play_btn1.png", L.PLAY_LABEL, anchor=(0.5, 0)))
    nodes = [sprite("bg.png", L.CENTRE), logo, play,
             sprite("model.png", L.TITLE_MODEL, anchor=(0.5, 0))]
    if buttons_in:
        nodes += [sprite("BT_Sound.png", L.TITLE_SOUND), sprite("BT_More_Game.png", L.TITLE_MORE)]
    return nodes


def title(marks):
    nodes = title_nodes()
    if marks:
        nodes.append(Mark(L.TITLE_LOGO, CYAN))
        lx = L.TITLE_LOGO[0] - L.TITLE[0] / 2
        for p in L.TITLE_PARTS:
            nodes.append(Mark((lx + p[0], L.TITLE_LOGO[1] + p[1]), YELLOW))
        bx = L.PLAY_BUTTON[0] - L.PLAY_BTN[0] / 2
        by = L.PLAY_BUTTON[1] - L.PLAY_BTN[1] / 2
        nodes.append(Mark((bx + L.PLAY_STARS[0], by + L.PLAY_STARS[1]), YELLOW))
        nodes.append(Mark((bx + L.PLAY_BURST[0], by + L.PLAY_BURST[1]), RED))
    return nodes


title.marks = True


def loading_layer(progress):
    back = sprite("loading_bar_back.png", L.LOADING_BAR)
    w, h = L.BAR_INSIDE
    back.add(Node("loadnig_line_inside.png", L.LOADING_INSIDE, clip=(0, 0, w * progress, h)))
    return [sprite("loading_bg.png", L.CENTRE, z=50), Node(None, z=50, children=[back])]


def title_loading(marks):
    nodes = title_nodes(buttons_in=False) + loading_layer(0.6)
    if marks:
        nodes.append(Mark(L.LOADING_BAR, CYAN, L.BAR_BACK, z=2000))
    return nodes


title_loading.marks = True


def loading(marks):
    nodes = spa(False)
    nodes.append(sprite("black_screen.png", L.CENTRE, opacity=180 / 255, z=110))
    nodes += [Node(None, z=111, children=loading_layer(0.35))]
    return nodes


def alert(marks):
    nodes = title_nodes()
    box = sprite("Alert_Exit.png", L.CENTRE, z=101)
    box.add(sprite("BT_Yes.png", L.ALERT_YES), sprite("BT_No.png", L.ALERT_NO))
    if marks:
        box.add(Mark(L.ALERT_YES, RED), Mark(L.ALERT_NO, RED))
    nodes += [sprite("black_screen.png", L.CENTRE, opacity=180 / 255, z=101), box]
    return nodes


alert.marks = True


# --- activity select ------------------------------------------------------------------------

def select(marks):
    nodes = [sprite("selection_bg.png", L.CENTRE),
             sprite("selection_bg_fish2.png", (520, L.FISH_UPPER_Y)),
             sprite("selection_bg_fish1.png", (140, L.FISH_LOWER_Y)),
             sprite("selection_bg_fish3.png", L.FISH_BOTTOM, anchor=(0.5, 0.27))]
    for i, p in enumerate(L.LEVEL_BUTTONS):
        b = sprite("BT_Level%d.png" % (i + 1), p, anchor=(0.5, 0))
        if marks:
            b.add(Mark(L.LEVEL_BURST, YELLOW))
        nodes.append(b)
    bar = L.SELECT_BAR
    nodes.append(sprite("BT_Menu.png", bar["menu"], z=16))
    nodes.append(sprite("BT_More_Game.png", bar["more"], z=16))
    if marks:
        nodes += [sprite("BT_Home.png", bar["home"], z=16), sprite("BT_Sound.png", bar["sound"], z=16)]
    return nodes


select.marks = True


# --- poster ---------------------------------------------------------------------------------

def poster(marks):
    nodes = title_nodes()
    p = sprite("demo-feed/petparlor-portrait.png", L.CENTRE, z=101)
    p.add(sprite("web_close.png", L.POSTER_CLOSE_PORTRAIT))
    nodes += [sprite("black_screen.png", L.CENTRE, opacity=145 / 255, z=100), p]
    return nodes


def poster_landscape(marks):
    w, h = L.SCREEN[1], L.SCREEN[0]
    p = sprite("web_poster1.png", (512, 384))
    p.add(sprite("web_close.png", L.POSTER_CLOSE_LANDSCAPE))
    return [sprite("bg.png", (512, 384), scale=(w / 768, h / 1024)),
            sprite("black_screen.png", (512, 384), scale=(w / 768, h / 1024), opacity=145 / 255),
            p]


poster_landscape.size = (1024, 768)

SHEETS = [
    ("title", title),
    ("title-loading", title_loading),
    ("select", select),
    ("loading", loading),
    ("alert", alert),
    ("makeup", makeup),
    ("spa", spa),
    ("spa-tools", spa_tools),
    ("spa-mask", spa_mask),
    ("spa-steam", spa_steam),
    ("dressup", dressup),
    ("dressup-outfit", dressup_outfit),
    ("photo", photo),
    ("poster", poster),
    ("poster-landscape", poster_landscape),
]
