// The dress-up's layout, its wardrobe categories and its touches. The six categories differ
// only in the rows of kWardrobe: the button and thumbnail images, the list's row geometry, the
// rewarded-video lock and the change function of their item buttons. A category's item buttons
// are built on the first press of its button and from then on only placed, shown and hidden.
#include "game/activities/dressup/Dressup.hpp"

#include <string>

#include "engine/actions/Actions.hpp"
#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/activities/dressup/DressupOutfit.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

struct WardrobeCategory {
    Dressup::ItemButtons Dressup::*items;
    const char* itemsName;  // the field's name, for the item buttons' node names
    const char* button;     // the category button's image
    const char* thumbnail;  // stem of the item buttons' images (numberedImage)
    float itemHeight;
    float itemX;  // rows in the list's inner area
    float firstRowY;
    float rowStep;
    float innerHeight;
    int lock;  // rewarded-video lock guarding the category; 0 for none
    void (Dressup::*change)(eng::Ref*);
};

// By category number − 1 (the category button's tag).
constexpr WardrobeCategory kWardrobe[Dressup::kCategoryCount] = {
    {&Dressup::hairItems, "hairItems", "dress_button_1.png", "hair_thumb", 200, 95, 1600, 200, 1700,
     0, &Dressup::hairChange},
    {&Dressup::dressItems, "dressItems", "dress_button_2.png", "dress_thumb", 200, 95, 1600, 200,
     1700, 5, &Dressup::dressChange},
    {&Dressup::topItems, "topItems", "dress_button_3.png", "top_thumb", 150, 95, 1200, 150, 1275, 0,
     &Dressup::topChange},
    {&Dressup::skirtItems, "skirtItems", "dress_button_4.png", "pent_thumb", 150, 95, 1200, 150,
     1275, 6, &Dressup::skirtChange},
    {&Dressup::tailItems, "tailItems", "dress_button_5.png", "tail_thumb", 150, 85, 1200, 150, 1275,
     0, &Dressup::brasletChange},
    {&Dressup::bagItems, "bagItems", "dress_button_6.png", "bag_thumb", 150, 85, 1200, 150, 1275, 7,
     &Dressup::bagChange},
};

const WardrobeCategory& wardrobe(int category) {
    ENG_ASSERT(category >= 1 && category <= Dressup::kCategoryCount, "no such category");
    return kWardrobe[category - 1];
}

constexpr int kHair = 1;
constexpr double kSlideIn = 0.5;
constexpr float kListBelowPanelTop = 65;  // the panel's header above the list
constexpr float kListInnerAtOpening = 1700;

std::string numbered(const char* name, int n) { return std::string(name) + std::to_string(n); }

}  // namespace

Dressup::Dressup() : GameScreen(dressupFrame()) {}

Dressup* Dressup::create() { return eng::createAutoreleased<Dressup>(); }

eng::Scene* Dressup::createScene() { return sceneWith<Dressup>(); }

Dressup::ItemButtons& Dressup::itemsOf(int category) { return this->*wardrobe(category).items; }

bool Dressup::buildScreen() {
    model = addSprite("dressup_model.png", "model", {355, 470}, Place::Stretch);
    panel = addSprite("grid.png", "panel", {694, 450}, Place::Fit);
    addCategoryButtons();
    addWornSprites();
    addItemList();
    listenToSingleTouches(&Dressup::onTouchBegan, &Dressup::onTouchMoved, &Dressup::onTouchEnded);
    return true;
}

void Dressup::addCategoryButtons() {
    for (int c = 1; c <= kCategoryCount; ++c) {
        eng::WidgetButton* button = eng::WidgetButton::create(wardrobe(c).button);
        button->setName(numbered("categoryButtons", c));
        button->setScale(scaleMin);
        button->setTag(c);
        button->setClickCallback(eng::bind(this, &Dressup::btnAction));
        addChild(button);
        categoryButtons[c - 1] = button;
    }
    std::size_t badges = 0;
    for (int c = 1; c <= kCategoryCount; ++c) {
        if (!wardrobe(c).lock) continue;
        ENG_ASSERT(badges < lockBadges.size(), "a badge for every locked category");
        eng::WidgetButton* badge = eng::WidgetButton::create("get_free_btn.png");
        badge->setName(numbered("lockBadges", static_cast<int>(badges) + 1));
        badge->setPosition(52.5f, 25);
        badge->setTouchEnabled(false);
        categoryButtons[c - 1]->addChild(badge, 10);
        lockBadges[badges++] = badge;
        addLock(wardrobe(c).lock, badge);
    }
    // Whole pixels for the start, so the column enters from one clean edge at every size.
    const auto startX = static_cast<float>(static_cast<int>(-150.f * scaleX));
    for (int k = 0; k < kCategoryCount; ++k) {
        const float y = 735.f * scaleY - static_cast<float>(k) * 125.f * scaleMin;
        categoryButtons[k]->setPosition(startX, y);
        categoryButtons[k]->runAction(eng::MoveTo::create(kSlideIn, {70.f * scaleX, y}));
    }
}

void Dressup::addItemList() {
    const eng::Size panelSize = panel->contentSize();
    itemList = eng::ScrollView::create(eng::ScrollView::Direction::Vertical);
    itemList->setName("itemList");
    itemList->setPosition(0, 30);
    itemList->setTouchEnabled(true);
    itemList->setContentSize({panelSize.width, panelSize.height - kListBelowPanelTop});
    itemList->setBounceEnabled(true);
    itemList->setInnerContainerSize({panelSize.width, kListInnerAtOpening});
    panel->addChild(itemList);
    itemList->setScrollBarEnabled(false);

    // The list opens on the hair; the flag stays down, so the first press of the hair button
    // builds nothing either.
    buildCategory(kHair);
    const WardrobeCategory& hair = wardrobe(kHair);
    for (int n = 1; n <= kItemsPerCategory; ++n) {
        hairItems[n - 1]->setPosition(hair.itemX,
                                      hair.firstRowY - static_cast<float>(n - 1) * hair.rowStep);
    }
}

void Dressup::buildCategory(int category) {
    const WardrobeCategory& row = wardrobe(category);
    ItemButtons& items = this->*row.items;
    const float width = panel->contentSize().width;
    for (int n = 1; n <= kItemsPerCategory; ++n) {
        eng::WidgetButton* item = eng::WidgetButton::create(numberedImage(row.thumbnail, n));
        item->setName(numbered(row.itemsName, n));
        item->setContentSize({width, row.itemHeight});
        item->setTag(100 * category + n);
        item->setClickCallback(eng::bind(this, row.change));
        itemList->addChild(item);
        items[n - 1] = item;
    }
}

void Dressup::showCategory(int category) {
    const WardrobeCategory& row = wardrobe(category);
    itemList->setInnerContainerSize({panel->contentSize().width, row.innerHeight});
    ItemButtons& items = this->*row.items;
    for (int n = 1; n <= kItemsPerCategory; ++n) {
        eng::WidgetButton* item = items[n - 1];
        item->setPosition(row.itemX, row.firstRowY - static_cast<float>(n - 1) * row.rowStep);
        item->setVisible(true);
        item->setEnabled(true);
    }
}

void Dressup::btnAction(eng::Ref* sender) {
    auto* button = dynamic_cast<eng::Node*>(sender);
    if (!button) return;
    playEffect(kClick);
    const int c = button->tag();
    if (c < 1 || c > kCategoryCount) {
        eng::logf("Dressup", "category button with tag %d", c);
        return;
    }
    if (!categoryBuilt[c - 1]) {
        categoryBuilt[c - 1] = true;
        if (c != kHair) buildCategory(c);
    }
    for (int other = 1; other <= kCategoryCount; ++other) {
        if (other != kHair && !categoryBuilt[other - 1]) continue;
        for (eng::WidgetButton* item : itemsOf(other)) {
            item->setVisible(false);
            item->setEnabled(false);
        }
    }
    // A locked category leaves the list empty until its video has been watched and the button
    // is pressed again.
    if (wardrobe(c).lock && lockStillClosed(wardrobe(c).lock)) return;
    showCategory(c);
    itemList->scrollToTop(0.1f, false);
}

void Dressup::onTouchStatus(bool enable) {
    if (itemList) {
        itemList->setEnabled(enable);
        itemList->setTouchEnabled(enable);
    }
    for (eng::WidgetButton* button : categoryButtons) {
        if (button) button->setEnabled(enable);
    }
}

bool Dressup::onTouchBegan(eng::Touch& /*touch*/) { return true; }

void Dressup::onTouchMoved(eng::Touch& touch) {
    const eng::Vec2 location = touch.location();
    const eng::Vec2 modelPnt = model->convertToNodeSpace(location);
    eng::logf("Dressup", "location.x =%3.0f  location.y=%3.0f", location.x, location.y);
    eng::logf("Dressup", "modelPnt.x =%3.0f  modelPnt.y=%3.0f", modelPnt.x, modelPnt.y);
}

void Dressup::onTouchEnded(eng::Touch& /*touch*/) {}

bool Dressup::handOffWanted() const {
    // The camera button stays live while it pulses, so the back key's exit alert (or home from
    // the open menu) can come in between the tap and the hand-off; the player's later choice
    // wins, and the photo screen must not replace an alert or a screen already asked for.
    if (overlayHolds()) return false;
    return eng::Stage::instance().currentScene() == root();
}

void Dressup::Next_Wait() {
    if (!handOffWanted()) return;
    endOpeningPulse();
    GameScreen::Next_Wait();
}

void Dressup::WaitToSaveFile() {
    if (!handOffWanted()) return;
    GameScreen::WaitToSaveFile();
}

eng::Node* Dressup::praiseParent() { return model; }

eng::Node* Dressup::snapshotCharacter() { return model; }

}  // namespace game
