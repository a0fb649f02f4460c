"""Every asset name the game asks for, with the screens that ask for it.

Patterns with a number are expanded over the ranges the screens use (hair 1..8, earrings and
necklaces 1..7, ...). The generator checks that it made every name listed here and writes the
list to assets/REQUESTED.txt, which the asset test reads. No dependencies.
"""

FRAME_BUTTONS = ["BT_Menu.png", "BT_Home.png", "BT_Sound.png", "BT_Mute.png",
                 "BT_More_Game.png"]

SPA_VOICES = ["awesome-job-01.wav", "blush.mp3", "bracelet.mp3", "cheer.mp3", "crown.mp3",
              "hair_clip.mp3", "have_so_much_funn.mp3", "lips.mp3", "necklace.mp3", "nice.mp3",
              "that_is_great-01.mp3", "well_done.mp3"]
PRAISE_VOICES = ["awesome.mp3", "fabuslous.mp3", "fantastic.mp3", "have_so_much_funn.mp3",
                 "impressive.mp3", "looks_great.mp3", "my_favorite-02.mp3", "nicework.mp3",
                 "perfect-04.mp3", "super.mp3", "thank_kindly.mp3", "woderful.mp3",
                 "wow-01.mp3"]


def _range(pattern, first, last):
    return [pattern % i for i in range(first, last + 1)]


def table():
    """(screens, names) pairs; a name may appear under several screens."""
    t = []

    def add(screens, *names):
        flat = []
        for n in names:
            flat.extend(n if isinstance(n, list) else [n])
        t.append((screens, flat))

    add("frame", FRAME_BUTTONS, "button.mp3", "salon_game_bg3.mp3")
    add("title", "bg.png", "title.png", _range("title%d.png", 1, 3), "model.png",
        "play_btn.png", "play_btn1.png", "loading_bg.png", "loading_bar_back.png",
        "loadnig_line_inside.png", "BT_Sound.png", "BT_Mute.png", "BT_More_Game.png",
        "giftShopSuccessStars-1.plist", "fW_Yellow.plist", "button.mp3",
        "salon_game_bg3.mp3")
    add("loading", "black_screen.png", "loading_bg.png", "loading_bar_back.png",
        "loadnig_line_inside.png")
    add("alert", "black_screen.png", "Alert_Exit.png", "BT_Yes.png", "BT_No.png", "button.mp3")
    add("select", "selection_bg.png", _range("selection_bg_fish%d.png", 1, 3),
        _range("BT_Level%d.png", 1, 3), FRAME_BUTTONS, "successParticles.plist",
        "particle.mp3", "button.mp3")
    add("spa", "spa_bg.png", "soap_applier_blend.png", "mask1_applier_blend.png",
        "blackDetect.png", "spa_model.png", "close_eye.png", "dark_under_eye.png", "acne.png",
        _range("brow_Left%d.png", 1, 5), _range("brow_right%d.png", 1, 5), "durt_1.png",
        "dirt_mask.png", "soap_mask.png", "pink_mask1.png", "head_towel.png", "detect1.png",
        "table.png", "soap.png", "soap_applier.png", "shower.png", "shower_back.png",
        "mask_1.png", "mask1_applier.png", "cuke_plate.png", "plate_cuke.png", "cuke.png",
        "acne_remover_shadow.png", "acne_remover.png", "twizzer_shadow.png", "twizzer_1.png",
        "twizzer.png", "porch_left.png", "porch_right.png", "yanmo1_mask.png",
        "puff_bottle.png", "puff_applier.png", "stremer_shadow.png", "stremer.png",
        "clock.png", "minute.png", "second.png", "BT_Level_Next.png", "previousItem.png",
        "nextItem.png", FRAME_BUTTONS,
        "fW_Red.plist", "shower1.plist", "smoke.plist", "fenshua_android.plist",
        "flowershine3.plist", "Pink_Hearts.plist",
        "button.mp3", "spa_shower.mp3", "p3_steam face.mp3", "drag.mp3", "rubbing_soap.mp3",
        "pimple_burst.mp3", "particle.mp3", "tooth pluck.wav",
        "Tick-Bramblecue-397275646.mp3", "fabuslous.mp3", SPA_VOICES)
    add("makeup", "makeup_bg.png", "makeup_model.png", "table.png", "grid.png",
        "hair_btn_1.png", "eye_btn_2.png", "blusher_btn_4.png", "lip_btn_5.png",
        "lash_btn_6.png", "shadow_btn_7.png", "earing_btn_8.png", "neckalce_btn_9.png",
        "get_free_btn.png",
        _range("hair_thumb%d.png", 1, 8), _range("lens_thumb%d.png", 1, 8),
        _range("blusher_thumb%d.png", 1, 8), _range("lip_thumb%d.png", 1, 8),
        _range("lash_thumb%d.png", 1, 8), _range("shadow_thumb_%d.png", 1, 8),
        _range("earing_thumb%d.png", 1, 7), _range("necklace_thumb%d.png", 1, 7),
        _range("blusher_%d.png", 1, 8), "makeup_lips.png", _range("lips_%d.png", 1, 8),
        _range("shadow_%d.png", 1, 8), "white_eyes.png", _range("lens_%d.png", 1, 8),
        "makeup_liner.png", _range("lash_%d.png", 1, 8), _range("necklace_%d.png", 1, 7),
        _range("earing_%d.png", 1, 7), _range("hair_%d.png", 1, 8), "lash_btn_6_1.png",
        "blusher_btn_4_1.png", "shadow_btn_7_1.png", _range("lip_btn_color%d.png", 1, 8),
        "BT_Level_Next.png", FRAME_BUTTONS,
        "flowershine3.plist", "giftShopSuccessStars.plist", "full_clean.plist",
        "button.mp3", "scrubber.mp3", PRAISE_VOICES)
    add("dressup", "dressup_bg.png", "dressup_model.png", "grid.png",
        _range("dress_button_%d.png", 1, 6), "get_free_btn.png",
        _range("hair_thumb%d.png", 1, 8), _range("dress_thumb%d.png", 1, 8),
        _range("top_thumb%d.png", 1, 8), _range("pent_thumb%d.png", 1, 8),
        _range("tail_thumb%d.png", 1, 8), _range("bag_thumb%d.png", 1, 8),
        _range("necklace_%d.png", 1, 7), _range("tail_%d.png", 1, 8),
        _range("dress_%d.png", 1, 8), _range("pent_%d.png", 1, 8), _range("top_%d.png", 1, 8),
        _range("earing_%d.png", 1, 7), _range("dressUp_hair%d.png", 1, 8),
        _range("bag_%d.png", 1, 8), "title.png", "BT_Camera.png", FRAME_BUTTONS,
        "flowershine3.plist", "giftShopSuccessStars.plist", "particle_for_frontpart.plist",
        "camera.mp3", "button.mp3", PRAISE_VOICES)
    add("photo", "makeup_bg.png", "frame.png", "BT_More_Game.png", "BT_Home.png",
        "BT_Share.png", "BT_Save.png", "camera.mp3", "button.mp3")
    add("poster", "web_poster1.png", "web_posterPortrait.png", "web_close.png",
        "black_screen.png", "button.mp3")
    return t


def screens_by_name():
    out = {}
    for screens, names in table():
        for n in names:
            out.setdefault(n, set()).add(screens)
    return out


# "desktop": the window's stand-ins for the phone's host, which the game itself never asks for.
ORDER = ["title", "select", "loading", "alert", "spa", "makeup", "dressup", "photo", "poster",
         "frame", "desktop"]


def screen_list(screens):
    return ",".join(s for s in ORDER if s in screens)
