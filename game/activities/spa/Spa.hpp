// The spa activity: a close-up of the face with its blemish layers (dirt, five pimples, ten
// stray brow hairs, dark circles, a blemish layer), the towel and the table, the tool tray
// with its four-step carousel, and the full-screen reveal canvas that the soap and face-mask
// appliers rub their layer on through. The way out is the frame's forward button (loading
// screen towards makeup).
//
// The step rows (what each step shows, moves and resets) are data in SpaSteps; the canvas
// members live in SpaCanvas.cpp. Every touch runs through one pipeline (SpaTouch: the pick-up
// order and each tool's drag and release as rows); the tools are in SpaTools.cpp (cleansing),
// SpaBlemishes.cpp (acne remover, tweezers) and SpaEyes.cpp (patches, cucumber slices, the
// clock). Depends on the frame (GameScreen) and the engine's sprites, particles, actions and
// render targets.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "game/frame/GameScreen.hpp"

namespace eng {
class Action;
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

    // --- the touch pipeline (SpaTouch) --------------------------------------------------
    // Beginning: the pick-up order, and the finger holds what it picked up. Moves: the held
    // tool's drag. End (a lift or a cancel): the frame's hold has released the tool; then the
    // two completion checks.
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);

    // --- cleansing tools (SpaTools) -------------------------------------------------------
    void soapHint(int tool);
    void pickUpSoap(int tool);
    void dragSoap(int tool);
    void releaseSoap(int tool);
    void pickUpShower(int tool);
    void dragShower(int tool);
    void releaseShower(int tool);
    void pickUpMask(int tool);
    void dragMask(int tool);
    void releaseMask(int tool);
    void puffHint(int tool);
    void pickUpPuff(int tool);
    void dragPuff(int tool);
    void releasePuff(int tool);
    void pickUpSteamer(int tool);
    void dragSteamer(int tool);
    void releaseSteamer(int tool);

    // --- blemish tools (SpaBlemishes) -----------------------------------------------------
    void pickUpBlemishTool(int tool);
    void dragBlemishTool(int tool);
    void releaseBlemishTool(int tool);
    // One drag event under the probe: the first pimple still on the face pops.
    void popPimple();
    // One drag event under the probe: untouched hairs are gripped, the first gripped one is
    // plucked.
    void pluckHair();

    // --- eye pieces and the clock (SpaEyes) -----------------------------------------------
    void pickUpPatch(int tool);
    void pickUpSlice(int tool);
    void dragPiece(int tool);
    void releasePiece(int tool);
    // At the end of every touch: both slices on → the clock; both patches on → their fade.
    void checkCompletions();
    void startClock();
    void clockSound();
    void stopClock();

protected:
    bool buildScreen() override;
    void addScreenButtons() override;
    // The held tool's release step, and nothing held after.
    void releaseHeldTool() override;

private:
    void addFace();
    // The common part of both arrows, then the entry rules of `step` (see SpaSteps).
    void changeStep(int step);
    // A pick-up's turn to the held angle (the release stops it where it is).
    void turnTool(eng::Node* tool, double seconds, float angle);
    // A tool follows the finger: a hint's hop or a return still running gives way.
    void moveTool(eng::Node* tool, eng::Vec2 at);
    // A hop or return that a drag of the same tool cuts short.
    void runToolMove(eng::Node* tool, eng::Action* move);
    // The return of the puff or the steamer: touches locked until it is home.
    void returnLocked(eng::Node* tool, eng::Vec2 home);
    // Swaps the tool's particle for a new one on `tool` (removing one left on it).
    void attachToolParticle(eng::Node* tool, const char* file, eng::Vec2 at, int z);
    void detachToolParticle(eng::Node* tool);
    void playLooped(const char* file);
};

}  // namespace game
