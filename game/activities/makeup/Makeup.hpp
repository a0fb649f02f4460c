// The makeup activity: the character with its face and jewellery sprites, a table, an item
// panel with a vertical list of thumbnails, and a horizontally scrolling bar of eight category
// buttons (four of them behind rewarded videos). A thumbnail either swaps a worn item at once
// (MakeupItems) or arms a tool that the player rubs over the face (MakeupPainting). The
// choices leave the scene only through the item indices of GameState.hpp, which the next
// visit and the dress-up read.
// This file pair holds the layout and the category switching, with the category table.
// Depends on the frame (bar, locks, touch lock, praise) and the engine's scroll view and
// widget buttons.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "game/frame/GameScreen.hpp"

namespace eng {
class ScrollView;
class Touch;
class WidgetButton;
}  // namespace eng

namespace game {

struct CategoryRow;
struct PaintRow;

class Makeup : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static Makeup* create();
    Makeup();
    [[nodiscard]] std::string className() const override { return "Makeup"; }

    using Thumbnails = std::vector<eng::WidgetButton*>;

    // --- layout and categories --------------------------------------------------------------
    eng::Sprite* model = nullptr;  // parent of the face and jewellery sprites and the tools
    eng::Sprite* table = nullptr;
    eng::Sprite* panel = nullptr;  // parent of itemList
    eng::ScrollView* categoryBar = nullptr;
    std::array<std::string, 8> categoryNames;             // button images, in tag order
    std::array<eng::WidgetButton*, 8> categoryButtons{};  // tags 1..8
    std::array<eng::WidgetButton*, 4> lockBadges{};       // rewarded videos 1..4
    eng::ScrollView* itemList = nullptr;
    // Thumbnails of categories 1..8, filled when the category is built (hair at creation).
    Thumbnails hairItems;
    Thumbnails lensItems;
    Thumbnails blusherItems;
    Thumbnails lipItems;
    Thumbnails lashItems;
    Thumbnails shadowItems;
    Thumbnails earringItems;
    Thumbnails necklaceItems;
    std::array<bool, 8> categoryBuilt{};  // by tag − 1

    // --- the face, in the order it is drawn ------------------------------------------------
    eng::Sprite* blusherBase = nullptr;
    eng::Sprite* blusherLayer = nullptr;
    eng::Sprite* lipsBase = nullptr;
    eng::Sprite* lipsLayer = nullptr;
    eng::Sprite* shadowBase = nullptr;
    eng::Sprite* shadowLayer = nullptr;
    eng::Sprite* eyeWhites = nullptr;
    eng::Sprite* lensSprite = nullptr;
    eng::Sprite* linerSprite = nullptr;
    eng::Sprite* lashSprite = nullptr;
    eng::Sprite* necklaceSprite = nullptr;
    eng::Sprite* earringSprite = nullptr;
    eng::Sprite* hairSprite = nullptr;
    eng::Sprite* lashWandLeft = nullptr;
    eng::Sprite* lashWandRight = nullptr;
    eng::Sprite* blusherBrush = nullptr;
    eng::Sprite* shadowBrush = nullptr;
    eng::Sprite* lipstick = nullptr;
    // The tools resting on their category buttons.
    eng::Sprite* blusherIcon = nullptr;
    eng::Sprite* lashIcon = nullptr;
    eng::Sprite* shadowIcon = nullptr;

    // --- painting ----------------------------------------------------------------------------
    // 1, 2 or 3 while the blusher brush, eye-shadow brush or lipstick is held; 0 after a
    // colour is completed; −1 after the finger is lifted, or when a touch began on no tool.
    int activeTool = 0;
    bool blusherDone = false;  // a blusher colour was completed in this visit
    bool shadowDone = false;
    bool rubSoundBusy = false;  // a rubbing sound started less than a second ago

    // The category buttons' click callback; the sender's tag is the category.
    void btnAction(eng::Ref* sender);

    // Colour thumbnails and the rubbing (MakeupPainting.cpp).
    void blusherChange(eng::Ref* sender);
    void shadowChange(eng::Ref* sender);
    void lipsChange(eng::Ref* sender);
    bool onTouchBegan(eng::Touch& touch);
    void onTouchMoved(eng::Touch& touch);
    void onTouchEnded(eng::Touch& touch);
    void soapSound(int kind);
    void changeSoundVarValue();

    // Worn items (MakeupItems.cpp).
    void hairChange(eng::Ref* sender);
    void lenseChange(eng::Ref* sender);
    void earingChange(eng::Ref* sender);
    void necklaceChange(eng::Ref* sender);
    void lashChange(eng::Ref* sender);
    void SelectedLash();

protected:
    bool buildScreen() override;
    // The finger's lift, however it came (also while touches were locked): nothing held.
    void releaseHeldTool() override;
    void onTouchStatus(bool enable) override;
    void onOverlayClosed() override;
    eng::Node* praiseParent() override;

private:
    // A sprite of `image` at `at` in `parent`'s own, unscaled coordinates.
    eng::Sprite* addChildSprite(const std::string& image, const std::string& name, eng::Vec2 at,
                                eng::Node* parent, int z = 0);
    void buildFace();
    void buildCategoryBar();
    void buildItemList();
    void registerTouches();
    // Creates the thumbnails of `row` in itemList, not yet placed.
    void buildCategory(const CategoryRow& row);
    // Sizes the list for `row` and places, shows and enables its thumbnails.
    void showCategory(const CategoryRow& row);

    // Painting, shared by the three colours.
    void armColour(const PaintRow& row, eng::Ref* sender);
    void paintStep(const PaintRow& row, eng::Vec2 modelPoint);
    // The tool's jump in place, with touches locked until it lands.
    void hop(eng::Node* tool);

    // A direct swap of the worn item of `category`.
    void wearItem(int category, eng::Ref* sender);
};

// One category of the bar: its button, its thumbnails and where they sit, its lock.
struct CategoryRow {
    int tag;                              // 1..8
    const char* button;                   // button image
    eng::Vec2 buttonAt;                   // in the bar, placed at (x·scaleX, y·scaleMin)
    const char* thumbnail;                // thumbnail image pattern, %d = 1..count
    int count;                            // thumbnails
    float rowHeight;                      // a thumbnail's hit area is (panel width, rowHeight)
    float listHeight;                     // scrolling height of the list while the category shows
    float firstY;                         // y of the top thumbnail in the list; the others follow
    float rowStep;                        // down by this much each
    int videoLock;                        // rewarded video guarding the category; 0 none
    eng::Vec2 badgeAt;                    // the lock badge in the button's own coordinates
    void (Makeup::*callback)(eng::Ref*);  // the thumbnails' click callback
    Makeup::Thumbnails Makeup::*items;    // where the thumbnails are kept
    const char* itemsName;                // node names: itemsName1, itemsName2, ...
};

// The eight categories in tag order.
[[nodiscard]] std::span<const CategoryRow> categoryRows();
// `pattern` with its "%d" replaced by n ("hair_%d.png", 3 → "hair_3.png"): the image names
// of the tables, which are data and so not format strings.
[[nodiscard]] std::string numbered(const char* pattern, int n);

// Thumbnails sit at this x in the list (the panel's own coordinates).
inline constexpr float kThumbnailX = 95;

}  // namespace game
