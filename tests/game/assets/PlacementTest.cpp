// Where the game puts the art, checked against the art: sprites and buttons fit the 768 x 1024
// design frame, children fit inside their parents (Yes and No in the alert, the bar inside its
// frame, the close button on the posters), list rows have the size the lists give them, and
// small pixel probes confirm that what a screen treats or shows is drawn at the spot the game
// uses (the spa face under its pimples, brow hairs and eye targets; hair that leaves eyes, lips
// and ear lobes free; a transparent window in the photo frame).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetFiles.hpp"

namespace {

struct Vec {
    double x, y;
};

assets::Size sizeOf(const std::string& name) {
    const auto s = assets::pngHeaderSize(assets::path(name));
    return s ? *s : assets::Size{};
}

// --- sprites that must fit their container -------------------------------------------------

struct Fit {
    const char* image;
    Vec pos;
    Vec anchor;
    double scale;
    const char* container;  // nullptr: the 768 x 1024 screen
};

TEST(AssetPlacement, SpritesFitTheScreenOrTheirParent) {
    const Vec c{0.5, 0.5};
    const Vec bottom{0.5, 0};
    std::vector<Fit> fits = {
        // control bars (design positions of every screen)
        {"BT_Menu.png", {53, 865}, c, 1, nullptr},
        {"BT_More_Game.png", {715, 865}, c, 1, nullptr},
        {"BT_Sound.png", {368, 820}, c, 1, nullptr},
        {"BT_Level_Next.png", {700, 820}, c, 1, nullptr},
        {"BT_Level_Next.png", {710, 870}, c, 1, nullptr},
        {"BT_Camera.png", {710, 870}, c, 1, nullptr},
        {"BT_Sound.png", {516, 305}, c, 1, nullptr},
        {"BT_More_Game.png", {707, 305}, c, 1, nullptr},
        {"BT_More_Game.png", {204, 60}, c, 1, nullptr},
        {"BT_Save.png", {564, 60}, c, 1, nullptr},
        {"previousItem.png", {30, 113}, c, 1, nullptr},
        {"nextItem.png", {730, 113}, c, 1, nullptr},
        // panels, lists and the tables
        {"grid.png", {694, 500}, c, 1, nullptr},
        {"grid.png", {694, 450}, c, 1, nullptr},
        {"table.png", {384, 92.5}, c, 1, nullptr},
        {"dress_button_1.png", {70, 735}, c, 1, nullptr},
        {"dress_button_6.png", {70, 735 - 5 * 125}, c, 1, nullptr},
        {"hair_btn_1.png", {150, 90}, c, 1, nullptr},
        // title screen and activity select
        {"title.png", {401, 809}, bottom, 1, nullptr},
        {"play_btn.png", {618, 460}, c, 1, nullptr},
        {"BT_Level1.png", {226, 515}, bottom, 1, nullptr},
        {"BT_Level2.png", {561, 322}, bottom, 1, nullptr},
        {"BT_Level3.png", {257, 54}, bottom, 1, nullptr},
        {"loading_bar_back.png", {384, 225}, c, 1, nullptr},
        {"Alert_Exit.png", {384, 512}, c, 1, nullptr},
        {"web_posterPortrait.png", {384, 512}, c, 1, nullptr},
        {"clock.png", {670, 670}, c, 1, nullptr},
        // children inside their parents
        {"BT_Yes.png", {158, 72}, c, 1, "Alert_Exit.png"},
        {"BT_No.png", {318, 72}, c, 1, "Alert_Exit.png"},
        {"loadnig_line_inside.png", {243, 23}, c, 1, "loading_bar_back.png"},
        {"web_close.png", {655, 885}, c, 1, "web_posterPortrait.png"},
        {"web_close.png", {885, 655}, c, 1, "web_poster1.png"},
        {"play_btn1.png", {105, 15}, bottom, 1, "play_btn.png"},
        {"get_free_btn.png", {52.5, 25}, c, 1, "dress_button_2.png"},
        {"get_free_btn.png", {48, 50}, c, 1, "blusher_btn_4.png"},
        {"get_free_btn.png", {100, 40}, c, 1, "neckalce_btn_9.png"},
        {"blusher_btn_4_1.png", {110, 70}, c, 1, "blusher_btn_4.png"},
    };
    for (const char* p : {"petparlor", "cakeshop", "castle"}) {
        static std::vector<std::string> names;
        names.push_back(std::string("demo-feed/") + p + "-portrait.png");
        fits.push_back({"web_close.png", {655, 885}, c, 1, names.back().c_str()});
        names.push_back(std::string("demo-feed/") + p + "-landscape.png");
        fits.push_back({"web_close.png", {885, 655}, c, 1, names.back().c_str()});
    }
    // the three title parts hang off the logo (anchor (0.5, 0) at (401, 809))
    const assets::Size logo = sizeOf("title.png");
    const Vec parts[] = {{240, 142}, {586, 45}, {2, 32}};
    for (int i = 0; i < 3; ++i) {
        static const char* const kNames[] = {"title1.png", "title2.png", "title3.png"};
        fits.push_back({kNames[i],
                        {401 - logo.width / 2.0 + parts[i].x, 809 + parts[i].y},
                        bottom,
                        1,
                        nullptr});
    }
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.image) + " in " + (f.container ? f.container : "the screen"));
        const assets::Size s = sizeOf(f.image);
        ASSERT_GT(s.width, 0);
        const assets::Size box = f.container ? sizeOf(f.container) : assets::Size{768, 1024};
        const double x0 = f.pos.x - f.anchor.x * s.width * f.scale;
        const double y0 = f.pos.y - f.anchor.y * s.height * f.scale;
        EXPECT_GE(x0, 0);
        EXPECT_GE(y0, 0);
        EXPECT_LE(x0 + s.width * f.scale, box.width);
        EXPECT_LE(y0 + s.height * f.scale, box.height);
    }
}

TEST(AssetPlacement, FullScreenImagesHaveTheDesignFrameSize) {
    // "frame.png" too: the photo child at (384, 512) in its own coordinates is centred in it.
    for (const char* name : {"bg.png", "loading_bg.png", "selection_bg.png", "spa_bg.png",
                             "makeup_bg.png", "dressup_bg.png", "black_screen.png", "frame.png"}) {
        SCOPED_TRACE(name);
        const assets::Size s = sizeOf(name);
        EXPECT_EQ(s.width, 768);
        EXPECT_EQ(s.height, 1024);
    }
}

TEST(AssetPlacement, ListRowsHaveThePanelWidthAndTheirRowHeight) {
    const int panel = sizeOf("grid.png").width;
    struct Rows {
        const char* prefix;  // the file is prefix + n + ".png"
        int count;
        int height;
    };
    const Rows rows[] = {
        {"hair_thumb", 8, 200},   {"lens_thumb", 8, 200},     {"blusher_thumb", 8, 150},
        {"lip_thumb", 8, 150},    {"lash_thumb", 8, 150},     {"shadow_thumb_", 8, 150},
        {"earing_thumb", 7, 150}, {"necklace_thumb", 7, 150}, {"dress_thumb", 8, 200},
        {"top_thumb", 8, 150},    {"pent_thumb", 8, 150},     {"tail_thumb", 8, 150},
        {"bag_thumb", 8, 150},
    };
    for (const Rows& r : rows) {
        for (int n = 1; n <= r.count; ++n) {
            const std::string name = r.prefix + std::to_string(n) + ".png";
            SCOPED_TRACE(name);
            const assets::Size s = sizeOf(name);
            EXPECT_EQ(s.width, panel);
            EXPECT_EQ(s.height, r.height);
        }
    }
}

// --- pixel probes ----------------------------------------------------------------------------

enum class Want { Opaque, Visible, Clear };

struct Probe {
    std::string image;
    Vec pos;    // where the game puts the sprite (centre anchor), in its parent's space
    Vec point;  // the spot of interest, in the same space
    Want want;
    std::string what;
};

// Spa layer coordinates.
const Vec kPimplesA[] = {{479, 429}, {458, 380}, {279, 417}, {377, 534}, {429, 633}};
const Vec kPimplesB[] = {{417, 623}, {290, 625}, {275, 424}, {375, 325}, {474, 424}};
const Vec kBrowHairs[] = {{234, 564}, {254, 568}, {269, 570}, {302, 567}, {320, 556},
                          {435, 559}, {456, 566}, {482, 571}, {502, 567}, {516, 563}};
const Vec kSpaEyes[] = {{276, 507}, {467, 502}};
const Vec kSpaPatches[] = {{279, 464}, {474, 461}};
// Makeup model coordinates: eyes, brows, nose, lips and ear lobes of the face the white-eye,
// lens, lash, lips and earring sprites are drawn for.
const Vec kMakeupEyes[] = {{202, 502}, {392, 502}};
const Vec kMakeupFace[] = {{202, 502}, {392, 502}, {202, 572}, {392, 572},
                           {297, 440}, {299, 372}, {121, 432}, {473, 432}};
const Vec kMakeupCheeks[] = {{192, 425}, {402, 425}};
// Dress-up model coordinates: the same face at 0.35, and the necklace's pendant.
const Vec kDressupFace[] = {{188, 689}, {254, 689}, {222, 643}, {160, 665}, {283, 665}};
const Vec kPendant{221, 578};

std::vector<Probe> probes() {
    std::vector<Probe> p;
    const Vec towel{384, 618}, model{377, 386}, mask{373, 533};
    for (const Vec& v : kPimplesA) {
        p.push_back({"head_towel.png", towel, v, Want::Clear, "towel clear of a pimple (A)"});
        p.push_back({"spa_model.png", model, v, Want::Opaque, "face under a pimple (A)"});
        p.push_back({"pink_mask1.png", mask, v, Want::Opaque, "mask covers a pimple (A)"});
    }
    for (const Vec& v : kPimplesB) {
        p.push_back({"head_towel.png", towel, v, Want::Clear, "towel clear of a pimple (B)"});
        p.push_back({"spa_model.png", model, v, Want::Opaque, "face under a pimple (B)"});
    }
    for (const Vec& v : kBrowHairs) {
        p.push_back({"head_towel.png", towel, v, Want::Clear, "towel clear of a brow hair"});
        p.push_back({"spa_model.png", model, v, Want::Opaque, "face under a brow hair"});
    }
    for (const Vec& v : kSpaEyes) {
        p.push_back({"spa_model.png", model, v, Want::Opaque, "eye under the cucumber target"});
        p.push_back({"close_eye.png", {375, 512}, v, Want::Opaque, "closed lid over the eye"});
        p.push_back({"pink_mask1.png", mask, v, Want::Clear, "mask leaves the eye free"});
        p.push_back({"soap_mask.png", {362, 490}, v, Want::Clear, "foam leaves the eye free"});
        p.push_back({"head_towel.png", towel, v, Want::Clear, "towel clear of the eye"});
    }
    for (const Vec& v : kSpaPatches) {
        p.push_back({"dark_under_eye.png", {373, 480}, v, Want::Visible, "dark circle there"});
        p.push_back({"spa_model.png", model, v, Want::Opaque, "face under the eye patch"});
    }
    // makeup: the model's own coordinates are its image coordinates
    const Vec modelCentre{300, 345};
    for (const Vec& v : kMakeupFace) {
        p.push_back({"makeup_model.png", modelCentre, v, Want::Opaque, "model under a feature"});
    }
    for (int n = 1; n <= 8; ++n) {
        const std::string k = std::to_string(n);
        for (const Vec& v : kMakeupFace) {
            p.push_back({"hair_" + k + ".png",
                         {296, 287},
                         v,
                         Want::Clear,
                         "hair keeps eyes, brows, nose, lips and lobes free"});
        }
        for (const Vec& v : kMakeupEyes) {
            p.push_back({"lens_" + k + ".png", {296, 503}, v, Want::Opaque, "iris on the eye"});
            p.push_back({"lash_" + k + ".png", {296, 514}, v, Want::Clear, "lashes off the iris"});
        }
        for (const Vec& v : kMakeupCheeks) {
            p.push_back({"blusher_" + k + ".png", {297, 420}, v, Want::Visible, "blush on cheek"});
        }
        p.push_back({"lips_" + k + ".png", {299, 370.5}, {299, 362}, Want::Opaque, "lip colour"});
        for (const Vec& v : kDressupFace) {
            p.push_back({"dressUp_hair" + k + ".png",
                         {227, 554},
                         v,
                         Want::Clear,
                         "dress-up hair keeps the face and lobes free"});
        }
        p.push_back({"top_" + k + ".png",
                     {230, 521},
                     kPendant,
                     Want::Clear,
                     "neckline leaves the necklace visible"});
        p.push_back({"dress_" + k + ".png",
                     {231, 276},
                     kPendant,
                     Want::Clear,
                     "neckline leaves the necklace visible"});
        p.push_back({"bag_" + k + ".png",
                     {236, 499},
                     kPendant,
                     Want::Clear,
                     "strap clear of the necklace"});
    }
    for (const Vec& v : kMakeupEyes) {
        p.push_back({"white_eyes.png", {296, 502}, v, Want::Opaque, "eye white on the eye"});
    }
    p.push_back({"makeup_lips.png", {299, 370.5}, {299, 362}, Want::Opaque, "natural lips"});
    for (const Vec& v : kDressupFace) {
        p.push_back({"dressup_model.png", {230, 450}, v, Want::Opaque, "dress-up head"});
    }
    p.push_back({"dressup_model.png", {230, 450}, kPendant, Want::Opaque, "skin under pendant"});
    // photo frame: a window in the middle, a border around it
    const Vec frame{384, 512};
    p.push_back({"frame.png", frame, {384, 512}, Want::Clear, "window in the frame"});
    p.push_back({"frame.png", frame, {110, 170}, Want::Clear, "window reaches the corners"});
    p.push_back({"frame.png", frame, {660, 940}, Want::Clear, "window reaches the corners"});
    p.push_back({"frame.png", frame, {30, 512}, Want::Opaque, "left border"});
    p.push_back({"frame.png", frame, {384, 60}, Want::Opaque, "bottom border under buttons"});
    // the exit alert holds its buttons; posters hold their close buttons
    p.push_back({"Alert_Exit.png", {238, 150}, {158, 72}, Want::Opaque, "panel under Yes"});
    p.push_back({"Alert_Exit.png", {238, 150}, {318, 72}, Want::Opaque, "panel under No"});
    p.push_back({"web_posterPortrait.png", {350, 480}, {655, 885}, Want::Opaque, "close"});
    p.push_back({"web_poster1.png", {480, 350}, {885, 655}, Want::Opaque, "close"});
    return p;
}

TEST(AssetPlacement, PixelProbesFindTheArtWhereTheGameUsesIt) {
    for (const Probe& pr : probes()) {
        SCOPED_TRACE(pr.image + " at (" + std::to_string(pr.point.x) + ", " +
                     std::to_string(pr.point.y) + "): " + pr.what);
        const assets::Pixels* px = assets::pixels(pr.image);
        ASSERT_NE(px, nullptr);
        const double lx = pr.point.x - (pr.pos.x - px->width / 2.0);
        const double ly = pr.point.y - (pr.pos.y - px->height / 2.0);
        const int a = px->alphaAt(lx, ly);
        switch (pr.want) {
            case Want::Opaque:
                EXPECT_GE(a, 200);
                break;
            case Want::Visible:
                EXPECT_GE(a, 40);
                break;
            case Want::Clear:
                EXPECT_LE(a, 30);
                break;
        }
    }
}

}  // namespace
