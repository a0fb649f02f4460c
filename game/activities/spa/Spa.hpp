// The spa activity: a close-up of the face with its blemish layers (dirt, five pimples, ten
// stray brow hairs, dark circles, a blemish layer), the towel and the table, the tool tray
// with its four-step carousel, and the full-screen reveal canvas that the soap and face-mask
// appliers rub their layer on through. The way out is the frame's forward button (loading
// screen towards makeup).
//
// The step rows (what each step shows, moves and resets) are data in SpaSteps; the canvas
// members live in SpaCanvas.cpp. Depends on the frame (GameScreen) and the engine's sprites,
// particles, actions and render targets.
#pragma once

#include <array>
#include <vector>

#include "game/frame/GameScreen.hpp"

namespace eng {
class ParticleSystem;
class RenderTarget;
class Touch;
}  // namespace eng

namespace game {

class Spa : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static Spa* create();
    Spa();
    [[nodiscard]] std::string className() const override { return "Spa"; }

    // --- state (scaleX, scaleY, scaleMin and visibleSize come with the frame) ---------------
    bool canvasReady = false;  // the canvas holds a snapshot for the current step
    bool showerSoundOn = false;
    int currentItem = 0;  // the step shown in the tray, 1 to 4 (addSprites starts it)
    int activeTool = 0;
    int brushMode = 0;  // 1 soap brush, 2 mask brush, anything else: no stamp
    eng::Vec2 touchPoint;

    // --- the face, its layers and the hit targets (creation order) -------------------------
    eng::Sprite* soapBrush = nullptr;
    eng::Sprite* maskBrush = nullptr;
    eng::Sprite* probe = nullptr;
    eng::Sprite* model = nullptr;
    eng::Sprite* closedEyes = nullptr;
    eng::Sprite* darkCircles = nullptr;
    eng::Sprite* blemishLayer = nullptr;
    eng::Sprite* dirtLayer = nullptr;
    eng::Sprite* soapLayer = nullptr;
    eng::Sprite* faceMaskLayer = nullptr;
    eng::Sprite* headTowel = nullptr;
    eng::Sprite* cucumberTargetLeft = nullptr;
    eng::Sprite* cucumberTargetRight = nullptr;
    eng::Sprite* patchTargetLeft = nullptr;
    eng::Sprite* patchTargetRight = nullptr;

    // --- the tray and the clock (creation order) -------------------------------------------
    eng::Sprite* table = nullptr;
    eng::Sprite* soapBar = nullptr;
    eng::Sprite* soapApplier = nullptr;
    eng::Sprite* shower = nullptr;
    eng::Sprite* maskPot = nullptr;
    eng::Sprite* maskApplier = nullptr;
    eng::Sprite* cucumberPlate = nullptr;
    eng::Sprite* plateSliceLeft = nullptr;
    eng::Sprite* plateSliceRight = nullptr;
    eng::Sprite* eyeSliceLeft = nullptr;
    eng::Sprite* eyeSliceRight = nullptr;
    eng::Sprite* acneRemover = nullptr;
    eng::Sprite* tweezers = nullptr;
    eng::Sprite* wornPatchLeft = nullptr;
    eng::Sprite* wornPatchRight = nullptr;
    eng::Sprite* trayPatchLeft = nullptr;
    eng::Sprite* trayPatchRight = nullptr;
    eng::Sprite* puffBottle = nullptr;
    eng::Sprite* puffApplier = nullptr;
    eng::Sprite* steamer = nullptr;
    eng::Sprite* clockFace = nullptr;
    eng::Sprite* minuteHand = nullptr;
    eng::Sprite* secondHand = nullptr;

    eng::ParticleSystem* toolParticle = nullptr;
    eng::ParticleSystem* heartsRight = nullptr;
    eng::ParticleSystem* showerSpray = nullptr;

    eng::MenuItemImage* prevItemButton = nullptr;
    eng::MenuItemImage* nextItemButton = nullptr;

    bool rubSoundBusy = false;  // a rubbing sound started less than 1 s ago
    eng::RenderTarget* canvas = nullptr;
    std::array<eng::Sprite*, 5> pimples{};
    std::array<eng::Sprite*, 10> browHairs{};

    // --- creation --------------------------------------------------------------------------
    // The tray and the clock; sets currentItem to 1.
    void addSprites();

    // --- the step carousel -----------------------------------------------------------------
    void onPrevItem(eng::Ref* sender);
    void onNextItem(eng::Ref* sender);

    // --- the reveal canvas -----------------------------------------------------------------
    // Shows the canvas and paints the face as it is now into it, over opaque black.
    void GeneratingRenderTexture();
    // One stamp of the current brush: lowers the canvas' alpha under it, colour untouched.
    void drawTextureRendering();
    // What an applier's pick-up does to the canvas: the first in a step takes the snapshot
    // and shows `layer` opaque under it; later ones in the same step change nothing.
    void prepareCanvas(int mode, eng::Sprite* layer);
    // A rubbing sound (1 "drag.mp3", 2 "rubbing_soap.mp3", else none) and the 1 s throttle.
    void soapSound(int kind);
    void changeSoundVarValue();

    // The snapshot set, in drawing order.
    [[nodiscard]] std::vector<eng::Node*> snapshotNodes() const;

    // --- touches (the tools are not yet built: the handlers only record the touch) ----------
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);

protected:
    bool buildScreen() override;
    void addScreenButtons() override;

private:
    void addFace();
    // The common part of both arrows, then the entry rules of `step` (see SpaSteps).
    void changeStep(int step);
    // touchPoint from the first touch of the set; false for an empty set.
    bool readTouch(const std::vector<eng::Touch*>& touches);
};

}  // namespace game
