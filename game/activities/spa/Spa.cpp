// The spa's creation: the face, its layers and hit targets, the tray and the clock, the step
// arrows and the touch listener.
#include "game/activities/spa/Spa.hpp"

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Platform.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"

namespace game {
namespace {

// Where the pimples and the brow hairs are made before they are put in place.
constexpr eng::Vec2 kMadeAt{386, 750};

// The two pimple layouts; an odd draw at creation picks A, an even one B.
constexpr eng::Vec2 kPimplesA[5] = {{479, 429}, {458, 380}, {279, 417}, {377, 534}, {429, 633}};
constexpr eng::Vec2 kPimplesB[5] = {{417, 623}, {290, 625}, {275, 424}, {375, 325}, {474, 424}};

// Left brow hairs 1 to 5, then right brow hairs 1 to 5.
constexpr eng::Vec2 kBrowHairsAt[10] = {{234, 564}, {254, 568}, {269, 570}, {302, 567}, {320, 556},
                                        {435, 559}, {456, 566}, {482, 571}, {502, 567}, {516, 563}};

// The brushes wait here, far off every screen, until a tool moves them.
constexpr eng::Vec2 kParked{100000, 100000};

// The stamps: zero of the brush's colour, the canvas kept by one minus the brush's alpha.
constexpr eng::BlendFunc kBrushBlend{eng::gl::ZERO, eng::gl::ONE_MINUS_SRC_ALPHA};

}  // namespace

Spa::Spa() : GameScreen(spaFrame()) {}

Spa* Spa::create() { return eng::createAutoreleased<Spa>(); }

eng::Scene* Spa::createScene() { return sceneWith<Spa>(); }

// The face comes first because it also makes the canvas; without a canvas the tray is not built
// and the failure is returned.
bool Spa::buildScreen() {
    listenToTouches(&Spa::onTouchesBegan, &Spa::onTouchesMoved, &Spa::onTouchesEnded);
    addFace();
    if (!canvas) return false;
    addSprites();
    return true;
}

// Most face pieces lie at z 0, the canvas at 10 covers them, and the hit targets and tray tools
// from 11 upwards stay in front of it. A new piece has to fit into this order, or it ends up on
// the wrong side of the canvas.
void Spa::addFace() {
    const auto row = [this](const char* image, const char* name, eng::Vec2 at, int z = 0) {
        return addSprite(image, name, at, Place::FitMinRow, z);
    };

    soapBrush = eng::Sprite::create("soap_applier_blend.png");
    soapBrush->setName("soapBrush");
    soapBrush->setPosition(kParked);
    soapBrush->setScale(0.9f * scaleMin);
    // A stamp multiplies the canvas' alpha by one minus the brush's: at brush alpha 0.25 the first
    // stamp leaves 0.75, a second on the same spot 0.5625. Repeated rubbing thus wears the canvas
    // away bit by bit.
    soapBrush->setBlendFunc(kBrushBlend);
    addChild(soapBrush, -1);

    maskBrush = eng::Sprite::create("mask1_applier_blend.png");
    maskBrush->setName("maskBrush");
    maskBrush->setPosition(kParked);
    maskBrush->setScale(scaleMin);
    // The same 25 degrees as maskApplier in addSprites, so that the stamp has the tilt of the
    // tool; change both together.
    maskBrush->setRotation(25);
    maskBrush->setBlendFunc(kBrushBlend);
    addChild(maskBrush, -1);

    // Placed like the frame's buttons (y by scaleY): it follows the finger, never rests here.
    probe = addSprite("blackDetect.png", "probe", {512, 384}, Place::Fit, 12);
    // Can stay hidden, since the blemish tools use only its bounding box to find what lies under
    // them.
    probe->setVisible(false);

    model = row("spa_model.png", "model", {377, 386});
    closedEyes = row("close_eye.png", "closedEyes", {375, 512}, 12);
    closedEyes->setVisible(false);
    darkCircles = row("dark_under_eye.png", "darkCircles", {373, 480});

    // The array order counts later: popPimple walks it and pops the first match under the probe.
    // The temporary name string lives until the call ends, so passing its c_str() is valid.
    for (std::size_t i = 0; i < pimples.size(); ++i) {
        pimples[i] = row("acne.png", eng::format("pimples%zu", i + 1).c_str(), kMadeAt);
        pimples[i]->setTag(0);
    }
    // Drawn once before the loop, so that all five pimples come from the same layout.
    const bool layoutA = eng::Stage::instance().platform().arc4random() % 2 == 1;
    for (std::size_t i = 0; i < pimples.size(); ++i) {
        const eng::Vec2 at = layoutA ? kPimplesA[i] : kPimplesB[i];
        pimples[i]->setPosition(designMin(at.x, at.y));
    }

    for (std::size_t i = 0; i < browHairs.size(); ++i) {
        // Index 0 to 4 gives brow_Left1 to brow_Left5 and 5 to 9 gives brow_right1 to brow_right5,
        // in step with kBrowHairsAt. The capital L and the small r belong to the file names.
        const std::string image = i < 5 ? eng::format("brow_Left%zu.png", i + 1)
                                        : eng::format("brow_right%zu.png", i - 4);
        browHairs[i] = row(image.c_str(), eng::format("browHairs%zu", i + 1).c_str(), kMadeAt);
        // Start of the progress that pluckHair moves from 0 to 1 when gripped and to 2 when
        // plucked.
        browHairs[i]->setTag(0);
        browHairs[i]->setPosition(designMin(kBrowHairsAt[i].x, kBrowHairsAt[i].y));
    }

    blemishLayer = row("durt_1.png", "blemishLayer", {365, 424});
    dirtLayer = row("dirt_mask.png", "dirtLayer", {379, 493});
    soapLayer = row("soap_mask.png", "soapLayer", {362, 490});
    soapLayer->setVisible(false);
    faceMaskLayer = row("pink_mask1.png", "faceMaskLayer", {373, 533});
    faceMaskLayer->setVisible(false);
    faceMaskLayer->setOpacity(200);
    headTowel = row("head_towel.png", "headTowel", {384, 618});

    const auto target = [&](const char* name, eng::Vec2 at, float scale) {
        eng::Sprite* s = row("detect1.png", name, at, 11);
        // setScale sets the whole scale rather than adding to it, so the screen's scaleMin has to
        // be part of the value.
        s->setScale(scale * scaleMin);
        s->setVisible(false);
        s->setTag(0);
        return s;
    };
    // The four targets sit exactly where addSprites puts the eye slices and the worn patches, for
    // example 276, 507 for the left slice. Moving one means moving its partner too.
    cucumberTargetLeft = target("cucumberTargetLeft", {276, 507}, 0.6f);
    cucumberTargetRight = target("cucumberTargetRight", {467, 502}, 0.6f);
    patchTargetLeft = target("patchTargetLeft", {279, 464}, 0.9f);
    patchTargetRight = target("patchTargetRight", {474, 461}, 0.9f);

    // Each side cut to whole pixels, as the snapshot file of the frame is.
    const int width = static_cast<int>(visibleSize.width);
    const int height = static_cast<int>(visibleSize.height);
    canvas = eng::RenderTarget::create(width, height);
    // The null canvas left behind is what tells buildScreen to give up.
    if (!canvas) {
        eng::logf("Spa", "no reveal canvas of %d x %d: the spa cannot open", width, height);
        return;
    }
    canvas->setName("canvas");
    canvas->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    // Hidden until GeneratingRenderTexture has a snapshot to show.
    canvas->setVisible(false);
    addChild(canvas, 10);
}

// Creates the tools of all steps at once, hidden unless `shown` is passed. Only the table, the
// soap, its applier and the shower start visible, which is the tray of step 1.
void Spa::addSprites() {
    const auto row = [this](const char* image, const char* name, eng::Vec2 at, int z,
                            bool shown = false) {
        eng::Sprite* s = addSprite(image, name, at, Place::FitMinRow, z);
        s->setVisible(shown);
        return s;
    };

    table = row("table.png", "table", {384, 92.5f}, 0, true);
    soapBar = row("soap.png", "soapBar", {258, 95}, 11, true);
    // The hint's hop must land on this same point, or the applier would come to rest beside its
    // place. Going through runToolMove lets a drag cut the hop short.
    soapApplier = row("soap_applier.png", "soapApplier", {260, 145}, 12, true);
    // A hint that this is the tool to pick up.
    runToolMove(soapApplier, eng::JumpTo::create(1.0, designMin(260, 145), 15 * scaleMin, 2));
    shower = row("shower.png", "shower", {550, 145}, 13, true);
    maskPot = row("mask_1.png", "maskPot", {155, 100}, 11);
    maskApplier = row("mask1_applier.png", "maskApplier", {220, 145}, 12);
    maskApplier->setRotation(25);
    cucumberPlate = row("cuke_plate.png", "cucumberPlate", {399, 90}, 11);
    plateSliceLeft = row("plate_cuke.png", "plateSliceLeft", {380, 110}, 12);
    // Replaces the scale outright, hence the factor scaleMin beside the slice's own 0.65.
    plateSliceLeft->setScale(0.65f * scaleMin);
    plateSliceLeft->setTag(0);
    plateSliceRight = row("plate_cuke.png", "plateSliceRight", {464, 110}, 12);
    plateSliceRight->setScale(0.65f * scaleMin);
    plateSliceRight->setTag(0);
    eyeSliceLeft = row("cuke.png", "eyeSliceLeft", {276, 507}, 12);
    eyeSliceRight = row("cuke.png", "eyeSliceRight", {467, 502}, 12);
    // Image, position and the 20 degree tilt repeat the resting values in SpaBlemishes.cpp, as
    // they do for the tweezers below. releaseBlemishTool returns the tool to those, so a change
    // here alone would make it settle somewhere else after its first use.
    acneRemover = row("acne_remover_shadow.png", "acneRemover", {155, 108}, 11);
    acneRemover->setRotation(20);
    tweezers = row("twizzer_shadow.png", "tweezers", {615, 100}, 11);
    tweezers->setRotation(20);
    wornPatchLeft = row("porch_left.png", "wornPatchLeft", {279, 464}, 11);
    wornPatchRight = row("porch_right.png", "wornPatchRight", {474, 461}, 11);
    trayPatchLeft = row("yanmo1_mask.png", "trayPatchLeft", {355, 110}, 12);
    trayPatchLeft->setTag(0);
    trayPatchRight = row("yanmo1_mask.png", "trayPatchRight", {445, 110}, 12);
    trayPatchRight->setTag(0);
    puffBottle = row("puff_bottle.png", "puffBottle", {155, 130}, 14);
    puffApplier = row("puff_applier.png", "puffApplier", {220, 98}, 14);
    steamer = row("stremer_shadow.png", "steamer", {560, 125}, 14);
    // The face and both hands share one position and must be moved together.
    clockFace = row("clock.png", "clockFace", {1000, 670}, 11);
    minuteHand = row("minute.png", "minuteHand", {1000, 670}, 11);
    secondHand = row("second.png", "secondHand", {1000, 670}, 11);

    // Matches the sprites shown above; the steps count from 1, and 0 means that no tray exists
    // yet.
    currentItem = 1;
}

// Adds both arrows to the frame's menu, which must already exist when this runs.
void Spa::addScreenButtons() {
    const auto arrow = [this](const char* image, const char* name, float x,
                              void (Spa::*handler)(eng::Ref*)) {
        eng::MenuItemImage* item =
            eng::MenuItemImage::create(image, image, eng::bind(this, handler));
        // A failed creation leaves the button's field null, so code that uses either arrow has to
        // test it first, as the last line here does.
        if (!item) return item;
        item->setName(name);
        item->setPosition(designMin(x, 113));
        item->setScale(scaleMin);
        menu->addChild(item);
        return item;
    };
    prevItemButton = arrow("previousItem.png", "prevItemButton", 30, &Spa::onPrevItem);
    nextItemButton = arrow("nextItem.png", "nextItemButton", 730, &Spa::onNextItem);
    // Step 1 has nothing before it, so the back arrow starts hidden.
    if (prevItemButton) prevItemButton->setVisible(false);
}

}  // namespace game
