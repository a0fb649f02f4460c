// The dress-up activity: the character from the makeup stage in front of its backdrop, a panel
// on the right with a vertical list of item buttons, and a column of six category buttons that
// slides in along the left edge and chooses what the list shows. Categories 2, 4 and 6 stay
// locked until a rewarded video has been watched. An item button puts its piece on the
// character; the camera button (the frame's) writes the snapshot and opens the photo screen.
//
// Layout, the wardrobe categories and the touches live in Dressup.cpp; what is worn and how a
// choice changes it (the dress against top and skirt) in DressupOutfit. Depends on the frame
// (GameScreen) and the engine's sprites, widget buttons, scroll view and actions.
#pragma once

#include <array>

#include "game/frame/GameScreen.hpp"

namespace eng {
class ScrollView;
class Touch;
class WidgetButton;
}  // namespace eng

namespace game {

class Dressup : public GameScreen {
public:
    static constexpr int kCategoryCount = 6;
    static constexpr int kItemsPerCategory = 8;
    using ItemButtons = std::array<eng::WidgetButton*, kItemsPerCategory>;

    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static Dressup* create();
    Dressup();
    [[nodiscard]] std::string className() const override { return "Dressup"; }

    // --- layout and categories (scaleX, scaleY, scaleMin and background come with the frame)
    eng::Sprite* model = nullptr;  // parent of every worn sprite and of the sparkles
    eng::Sprite* panel = nullptr;  // parent of itemList
    // Indexed by category number − 1: that category's item buttons have been built.
    std::array<bool, kCategoryCount> categoryBuilt{};
    eng::ScrollView* itemList = nullptr;
    ItemButtons hairItems{};
    ItemButtons dressItems{};
    ItemButtons topItems{};
    ItemButtons skirtItems{};
    ItemButtons tailItems{};
    ItemButtons bagItems{};
    std::array<eng::WidgetButton*, 3> lockBadges{};  // on the category buttons 2, 4 and 6
    std::array<eng::WidgetButton*, kCategoryCount> categoryButtons{};

    // --- worn sprites, children of model in drawing order (DressupOutfit) -------------------
    eng::Sprite* necklaceSprite = nullptr;
    eng::Sprite* tailSprite = nullptr;
    eng::Sprite* dressSprite = nullptr;
    eng::Sprite* skirtSprite = nullptr;
    eng::Sprite* topSprite = nullptr;
    eng::Sprite* earringSprite = nullptr;
    eng::Sprite* hairSprite = nullptr;
    eng::Sprite* bagSprite = nullptr;

    // --- category switching -----------------------------------------------------------------
    // A category button: shows that category's items, or asks for the video of its lock.
    void btnAction(eng::Ref* sender);

    // --- the item buttons' callbacks (DressupOutfit) ----------------------------------------
    void hairChange(eng::Ref* sender);
    void dressChange(eng::Ref* sender);
    void topChange(eng::Ref* sender);
    void skirtChange(eng::Ref* sender);
    void brasletChange(eng::Ref* sender);  // the tails
    void bagChange(eng::Ref* sender);

    // The forward button's end: no hand-off under an overlay or from a screen being left.
    void Next_Wait() override;
    void WaitToSaveFile() override;

    // The item buttons of category `category` (1..6).
    [[nodiscard]] ItemButtons& itemsOf(int category);

protected:
    bool buildScreen() override;
    void onTouchStatus(bool enable) override;
    [[nodiscard]] eng::Node* praiseParent() override;
    [[nodiscard]] eng::Node* snapshotCharacter() override;

private:
    void addCategoryButtons();
    void addItemList();
    // The category's eight item buttons, added to itemList (not yet placed).
    void buildCategory(int category);
    // Places the category's rows in the list and shows them.
    void showCategory(int category);
    bool onTouchBegan(eng::Touch& touch);
    void onTouchMoved(eng::Touch& touch);
    void onTouchEnded(eng::Touch& touch);

    // --- DressupOutfit ----------------------------------------------------------------------
    // The worn sprites on model, then the model's opening pulse.
    void addWornSprites();
    // The change of `category` for the item button `sender`.
    void changeOutfit(int category, eng::Ref* sender);
    // The photo shows the character at her own size, also when taken during the pulse.
    void endOpeningPulse();

    // The camera's hand-off still leads somewhere: no overlay holds the screen and no other
    // screen has been asked for since the tap.
    [[nodiscard]] bool handOffWanted() const;
};

}  // namespace game
