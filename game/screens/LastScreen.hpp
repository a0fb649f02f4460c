// The photo screen that ends a makeover: the dress-up's snapshot stretched into a picture
// frame that spins into view, with more games and home from the frame and the screen's own
// save and share. Save writes the whole screen as "RenderedImage.png" and, once that file is
// written, asks the host to put it in the gallery; share only asks the host. Shortly after it
// opens it asks for an interstitial when online. No back key.
// Depends on the frame (GameScreen), the host calls (AdmobHelper) and the engine's render
// target for the save.
#pragma once

#include <vector>

#include "engine/base/Math.hpp"
#include "game/frame/GameScreen.hpp"

namespace eng {
class Texture;
}

namespace game {

class LastScreen : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static LastScreen* create();
    LastScreen();
    [[nodiscard]] std::string className() const override { return "LastScreen"; }

    static constexpr const char* kSnapshotFile = "RenderedImage.jpg";
    static constexpr const char* kPhotoFile = "RenderedImage.png";

    eng::Vec2 touchPoint;
    eng::Sprite* frameSprite = nullptr;
    eng::Sprite* photoSprite = nullptr;  // the snapshot, stretched to the frame image's size
    eng::MenuItemImage* saveButton = nullptr;
    eng::MenuItemImage* shareButton = nullptr;

    void onSaveToGallery(eng::Ref* sender);
    void onFacebook(eng::Ref* sender);
    // Renders the whole screen, buttons included, into "RenderedImage.png".
    void GenerateImage() override;
    // The host's save, only once the file has been written.
    void WaitToSaveFile() override;
    void CallIntertial();

    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);

protected:
    bool buildScreen() override;
    void addScreenButtons() override;
    void startScreen() override;

private:
    // The snapshot as a texture, or nullptr (with one log line) when the file is missing,
    // unreadable or not a JPEG.
    [[nodiscard]] static eng::Texture* loadSnapshot();
};

}  // namespace game
