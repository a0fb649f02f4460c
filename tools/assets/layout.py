"""Where the game puts things: every position, anchor and scale the art depends on.

The numbers are the game's design coordinates on the 768 x 1024 portrait frame (at that size
scaleX = scaleY = scaleMin = 1), or a parent sprite's own unscaled coordinates (origin
bottom-left) for children of a sprite. Both the art (so that a face feature is drawn where the
game will put the sprite that treats it) and the contact sheets (which lay the screens out)
read them from here, so the two cannot drift apart. No dependencies.
"""

SCREEN = (768, 1024)
CENTRE = (384, 512)

# --- sizes chosen for the images; positions below depend on them --------------------------
BUTTON = 96                      # round control-bar buttons
PANEL = (148, 600)               # "grid.png": 694 + 148/2 = 768, the right screen edge
THUMB_W = PANEL[0]
SPA_MODEL = (620, 772)           # "spa_model.png": spans the layer from y 0 to 772
MAKEUP_MODEL = (600, 690)        # "makeup_model.png": model coords + (31, 22) = screen
DRESSUP_MODEL = (460, 900)       # "dressup_model.png": model coords + (125, 20) = screen
ALERT = (476, 300)               # "Alert_Exit.png": Yes and No symmetric about x 238
BAR_BACK = (486, 46)             # "loading_bar_back.png": inside centred at (243, 23)
BAR_INSIDE = (470, 26)
POSTER_PORTRAIT = (700, 960)
POSTER_LANDSCAPE = (960, 700)
FRAME = SCREEN                   # "frame.png": the photo child at (384, 512) is centred in it
TITLE = (600, 190)
PLAY_BTN = (210, 190)
LEVEL_BTN = (352, 310)
TABLE = (768, 185)

# --- title screen -------------------------------------------------------------------------
TITLE_LOGO = (401, 809)          # anchor (0.5, 0)
TITLE_PARTS = [(240, 142), (586, 45), (2, 32)]   # anchor (0.5, 0), in the logo
PLAY_BUTTON = (618, 460)
PLAY_LABEL = (105, 15)           # anchor (0.5, 0), in the button
PLAY_STARS = (79, 79)
PLAY_BURST = (98, 77)
TITLE_MODEL = (295, -95)         # anchor (0.5, 0)
TITLE_SOUND = (516, 305)
TITLE_MORE = (707, 305)
LOADING_BAR = (384, 225)
LOADING_INSIDE = (243, 23)

# --- activity select ----------------------------------------------------------------------
LEVEL_BUTTONS = [(226, 515), (561, 322), (257, 54)]   # anchor (0.5, 0)
LEVEL_BURST = (176, 176)
FISH_UPPER_Y = 716
FISH_LOWER_Y = 450
FISH_BOTTOM = (704, 0)           # anchor (0.5, 0.27)
SELECT_BAR = {"menu": (53, 865), "home": (153, 865), "sound": (253, 865), "more": (715, 865)}

# --- exit alert ---------------------------------------------------------------------------
ALERT_YES = (158, 72)
ALERT_NO = (318, 72)

# --- spa (layer coordinates) --------------------------------------------------------------
SPA_MODEL_POS = (377, 386)
SPA_CLOSED_EYES = (375, 512)
SPA_DARK_CIRCLES = (373, 480)
SPA_PIMPLES_A = [(479, 429), (458, 380), (279, 417), (377, 534), (429, 633)]
SPA_PIMPLES_B = [(417, 623), (290, 625), (275, 424), (375, 325), (474, 424)]
SPA_BROW_LEFT = [(234, 564), (254, 568), (269, 570), (302, 567), (320, 556)]
SPA_BROW_RIGHT = [(435, 559), (456, 566), (482, 571), (502, 567), (516, 563)]
SPA_BLEMISH = (365, 424)
SPA_DIRT = (379, 493)
SPA_SOAP = (362, 490)
SPA_FACE_MASK = (373, 533)
SPA_TOWEL = (384, 618)
SPA_CUKE_TARGETS = [(276, 507), (467, 502)]        # scale 0.6
SPA_PATCH_TARGETS = [(279, 464), (474, 461)]       # scale 0.9
SPA_PATCH_SNAP = [(279, 469), (474, 466)]
SPA_EYES = SPA_CUKE_TARGETS
SPA_TRAY = {
    "table": (384, 92.5), "soap": (258, 95), "soap_applier": (260, 145),
    "shower": (550, 145), "shower3": (590, 145), "mask_pot": (155, 100),
    "mask_applier": (220, 145), "plate2": (399, 90), "plate3": (419, 90),
    "plate_slice_left": (380, 110), "plate_slice_right": (464, 110),
    "acne_remover": (155, 108), "tweezers": (615, 100),
    "tray_patch_left": (355, 110), "tray_patch_right": (445, 110),
    "puff_bottle": (155, 130), "puff_applier": (220, 98), "steamer": (560, 125),
}
SPA_CLOCK = (670, 670)
SPA_BAR = {"menu": (68, 820), "next": (700, 820), "prev_item": (30, 113),
           "next_item": (730, 113)}
SHOWER_SPRAY = (85, 150)         # in the shower's coordinates
STEAMER_SMOKE = (56, 192)        # in the steamer's coordinates
# Where the probe sits relative to the finger while the tool is held, and the tool's angle.
ACNE_PROBE = (-65, 70, 30)
TWEEZER_PROBE = (-50, 58, 30)

# --- makeup (children of the model in its coordinates) ------------------------------------
MAKEUP_MODEL_POS = (331, 367)
MAKEUP = {
    "blusher": (297, 420), "lips": (299, 370.5), "shadow": (292, 517),
    "white_eyes": (296, 502), "lens": (296, 503), "liner": (296, 504), "lash": (296, 514),
    "necklace": (301, 190), "earring": (302, 390), "hair": (296, 287),
    "wand_left": (259, 458), "wand_right": (340, 545),
    "blusher_brush": (448, 401), "shadow_brush": (458, 384), "lipstick": (225, 312),
}
LASH_WAND_PATH_LEFT = [(253, 425), (217, 452), (160, 464), (217, 452), (253, 425)]
LASH_WAND_PATH_RIGHT = [(345, 430), (381, 458), (439, 458), (381, 458), (345, 430)]
PAINT_AREA = (40, 225, 605, 800)
MAKEUP_TABLE = (384, 92.5)
MAKEUP_PANEL = (694, 500)
CATEGORY_BAR_H = 190
CATEGORY_X = [150, 400, 650, 900, 1150, 1400, 1650, 1900]
CATEGORY_Y = [90, 90, 90, 100, 105, 90, 90, 90]
MAKEUP_BADGES = {3: (48, 50), 5: (28, 40), 7: (58, 50), 8: (100, 40)}
MAKEUP_ICONS = {3: ("blusher_btn_4_1.png", (110, 70), 0), 5: ("lash_btn_6_1.png", (60, 100), 0),
                6: ("shadow_btn_7_1.png", (110, 70), 25)}
MAKEUP_BAR = {"menu": (68, 865), "next": (710, 870)}
CATEGORY_BTN = (150, 150)

# The makeup face, the reference every face sprite is drawn against (model coordinates).
FACE = {
    "cx": 297, "eye_y": 502, "eye_dx": 95, "eye_w": 88, "eye_h": 44,
    "chin": 292, "crown": 688, "ear_dx": 176, "lobe_y": 432, "mouth_y": 370.5,
    "neck_w": 48, "brow_y": 568,
}

# --- dress-up (children of the model in its coordinates) ----------------------------------
DRESSUP_MODEL_POS = (355, 470)
DRESSUP_BG_POS = (385, 512)
DRESSUP = {
    "necklace": (221, 585), "tail": (128, 210), "dress": (231, 276), "skirt": (250, 217),
    "top": (230, 521), "earring": (220, 649), "hair": (227, 554), "bag": (236, 499),
}
DRESSUP_NECKLACE_SCALE = 0.3
DRESSUP_EARRING_SCALE = 0.35
# The dress-up head is the makeup face at this scale, its face centre placed here.
DRESSUP_HEAD_SCALE = 0.35
DRESSUP_HEAD = (221, 689)
DRESSUP_BODY_X = 230
DRESSUP_PANEL = (694, 450)
DRESSUP_CATEGORY_X = 70
DRESSUP_CATEGORY_Y0 = 735
DRESSUP_CATEGORY_STEP = 125
DRESSUP_BADGE = (52.5, 25)
DRESSUP_CATEGORY_BTN = (105, 110)
DRESSUP_BAR = {"menu": (68, 870), "camera": (710, 870)}

# --- photo screen -------------------------------------------------------------------------
PHOTO_BUTTONS = {"more": (204, 60), "home": (324, 60), "share": (444, 60), "save": (564, 60)}
PHOTO_FRAME_SCALE = 0.95
FRAME_WINDOW = (56, 120, 712, 994)   # x0, y0, x1, y1 in the frame's coordinates (y up)
STAMP = (230, 850, 0.6, -30)

# --- poster -------------------------------------------------------------------------------
POSTER_CLOSE_PORTRAIT = (655, 885)
POSTER_CLOSE_LANDSCAPE = (885, 655)


def model_to_screen_makeup(p):
    return (p[0] + MAKEUP_MODEL_POS[0] - MAKEUP_MODEL[0] / 2,
            p[1] + MAKEUP_MODEL_POS[1] - MAKEUP_MODEL[1] / 2)


def face_to_dressup(p):
    """Maps a point of the makeup face to the dress-up model's coordinates."""
    s = DRESSUP_HEAD_SCALE
    return (DRESSUP_HEAD[0] + s * (p[0] - FACE["cx"]),
            DRESSUP_HEAD[1] + s * (p[1] - FACE["eye_y"]))
