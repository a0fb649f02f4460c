#include "game/screens/LastScreen.hpp"

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/TextureCache.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

constexpr const char* kTag = "LastScreen";

// The size test comes first, so an empty or two-byte file gives false without an index past the
// end. Only the start is checked: bytes beginning ff d8 ff pass, a PNG, which begins with 89, does
// not, and damage further on is left to the decoder.
bool startsLikeJpeg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

}  // namespace

LastScreen::LastScreen() : GameScreen(photoFrame()) {}

LastScreen* LastScreen::create() { return eng::createAutoreleased<LastScreen>(); }

eng::Scene* LastScreen::createScene() { return sceneWith<LastScreen>(); }

bool LastScreen::buildScreen() {
    listenToTouches(&LastScreen::onTouchesBegan, &LastScreen::onTouchesMoved,
                    &LastScreen::onTouchesEnded);
    eng::Texture* snapshot = loadSnapshot();

    frameSprite = addSprite("frame.png", "frameSprite", {384, 512}, Place::Stretch);
    // Zero scale hides the frame until the entrance below grows it; the photo is its child, so it
    // spins and grows with it.
    frameSprite->setScale(0.f);
    // Made from the frame image too, so that the snapshot is drawn stretched over the frame
    // image's rectangle, behind the frame picture.
    photoSprite = eng::Sprite::create("frame.png");
    photoSprite->setName("photoSprite");
    // These are the frame's own coordinates, so no screen scale is applied: the parent's scale
    // already covers the child.
    photoSprite->setPosition(384, 512);
    frameSprite->addChild(photoSprite, -1);
    // Without a snapshot the frame stays empty rather than showing its own image twice.
    photoSprite->setStretchedTexture(snapshot);

    frameSprite->runAction(
        eng::Spawn::create({eng::RotateBy::create(0.5, 360.f),
                            eng::ScaleTo::create(0.5, 0.95f * scaleX, 0.95f * scaleY)}));
    return true;
}

eng::Texture* LastScreen::loadSnapshot() {
    const eng::Files* files = eng::Stage::instance().services().files;
    if (!files) {
        eng::logf(kTag, "no writable directory: the frame stays empty");
        return nullptr;
    }
    const std::string path = files->writablePath() + kSnapshotFile;
    if (!files->existsInWritable(kSnapshotFile)) {
        eng::logf(kTag, "no snapshot at %s: the frame stays empty", path.c_str());
        return nullptr;
    }
    const auto bytes = files->readFile(path);  // logs why when it cannot
    if (!bytes) return nullptr;
    if (!startsLikeJpeg(*bytes)) {
        eng::logf(kTag, "%s is not a JPEG image: the frame stays empty", path.c_str());
        return nullptr;
    }
    // The dress-up has just written the file and decoded it as it went: those pixels, when
    // the file is still what it wrote.
    if (eng::Texture* written = eng::Stage::instance().textureCache().takeWritten(path, *bytes)) {
        return written;
    }
    auto image = eng::Image::decode(*bytes, path);  // logs why when it cannot
    if (!image) return nullptr;
    return eng::Texture::create(std::move(*image));
}

void LastScreen::addScreenButtons() {
    // Returns nullptr when the item cannot be made; the member then holds nullptr and the other
    // button is still added.
    auto add = [this](const char* image, float x, const char* name,
                      void (LastScreen::*handler)(eng::Ref*)) {
        eng::MenuItemImage* item =
            eng::MenuItemImage::create(image, image, eng::bind(this, handler));
        if (!item) return item;
        item->setPosition(design(x, 60));
        item->setScale(scaleMin);
        item->setName(name);
        menu->addChild(item);
        return item;
    };
    saveButton = add("BT_Save.png", 564, "saveButton", &LastScreen::onSaveToGallery);
    shareButton = add("BT_Share.png", 444, "shareButton", &LastScreen::onFacebook);
}

void LastScreen::startScreen() {
    // The 0.8 s delay lets the frame's 0.5 s entrance finish before an ad is requested.
    scheduleOnce("CallIntertial",
                 eng::bindIgnoringArgs<LastScreen, float>(this, &LastScreen::CallIntertial), 0.8);
}

void LastScreen::CallIntertial() {
    if (AdmobHelper::isInternetConnected()) AdmobHelper::load_V_Interstital_Ad();
}

void LastScreen::onSaveToGallery(eng::Ref* /*sender*/) {
    playEffect("camera.mp3");
    if (saveButton) pulse(saveButton);
    GenerateImage();
    scheduleOnce("WaitToSaveFile",
                 eng::bindIgnoringArgs<LastScreen, float>(this, &LastScreen::WaitToSaveFile), 0.01);
}

// Without a parent only this layer is rendered. The PNG has its own file name, so a save does not
// overwrite the JPEG that loadSnapshot reads.
void LastScreen::GenerateImage() {
    // The whole running scene: background, framed photo and the buttons mid-pulse.
    eng::Node* scene = parent() ? parent() : this;
    saveSnapshot({scene}, kPhotoFile, eng::RenderTarget::Format::Png);
}

// While the write is pending this schedules itself again with no delay, so the wait does not block
// the screen; the other paths end the chain.
void LastScreen::WaitToSaveFile() {
    if (savePending()) {
        scheduleOnce("WaitToSaveFile",
                     eng::bindIgnoringArgs<LastScreen, float>(this, &LastScreen::WaitToSaveFile),
                     0.0);
        return;
    }
    // A failed write has been logged and left the older file; the host would pick up a photo
    // that is not this one.
    if (!lastSaveSucceeded()) {
        eng::logf(kTag, "%s was not written: the gallery is not asked to save it", kPhotoFile);
        return;
    }
    AdmobHelper::SaveImageAndroidJNI();
}

// Unlike saving, this starts no render and waits for no file: the host is asked at once.
void LastScreen::onFacebook(eng::Ref* /*sender*/) {
    playEffect(kClick);
    if (shareButton) pulse(shareButton);
    AdmobHelper::ShareImageJNI();
}

void LastScreen::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    touchPoint = touches.front()->location();
    eng::logf(kTag, "End: X= %f  and  Y=%f", touchPoint.x, touchPoint.y);
}

void LastScreen::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    touchPoint = touches.front()->location();
    eng::logf(kTag, "Move: X= %f  and  Y=%f", touchPoint.x, touchPoint.y);
}

void LastScreen::onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/) {}

}  // namespace game
