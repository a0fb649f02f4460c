/*
 * Builds the makeup screen from constant tables and switches which category of thumbnails the
 * panel shows. buildScreen turns the rows into sprites, category buttons and a scrolling list,
 * storing each created node through the member pointer or array slot its row names, so later steps
 * can rely on what earlier ones stored. After that, control enters through btnAction: it clears
 * any held tool, builds the tapped category on its first use, hides the thumbnails of every
 * category and shows the chosen ones unless a video lock is still closed. The thumbnails carry
 * their own callbacks, taken from the same category rows.
 */
#include "game/activities/makeup/Makeup.hpp"

#include <cstdint>

#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

// clang-format off
constexpr CategoryRow kCategories[] = {
    // tag, button, position in the bar, thumbnails, count, row height, list height, top row y,
    // row step, video lock, badge position; callback, field, node names
    {1, "hair_btn_1.png",     {150, 90},  "hair_thumb%d.png",     8, 200, 1700, 1600, 200, 0, {},
     &Makeup::hairChange,     &Makeup::hairItems,     "hairItems"},
    {2, "eye_btn_2.png",      {400, 90},  "lens_thumb%d.png",     8, 200, 1275, 1200, 150, 0, {},
     &Makeup::lenseChange,    &Makeup::lensItems,     "lensItems"},
    {3, "blusher_btn_4.png",  {650, 90},  "blusher_thumb%d.png",  8, 150, 1275, 1200, 150, 1, {48, 50},
     &Makeup::blusherChange,  &Makeup::blusherItems,  "blusherItems"},
    {4, "lip_btn_5.png",      {900, 100}, "lip_thumb%d.png",      8, 150, 1275, 1200, 150, 0, {},
     &Makeup::lipsChange,     &Makeup::lipItems,      "lipItems"},
    {5, "lash_btn_6.png",     {1150, 105}, "lash_thumb%d.png",    8, 150, 1275, 1200, 150, 2, {28, 40},
     &Makeup::lashChange,     &Makeup::lashItems,     "lashItems"},
    {6, "shadow_btn_7.png",   {1400, 90}, "shadow_thumb_%d.png",  8, 150, 1275, 1200, 150, 0, {},
     &Makeup::shadowChange,   &Makeup::shadowItems,   "shadowItems"},
    {7, "earing_btn_8.png",   {1650, 90}, "earing_thumb%d.png",   7, 150, 1125, 1050, 150, 3, {58, 50},
     &Makeup::earingChange,   &Makeup::earringItems,  "earringItems"},
    {8, "neckalce_btn_9.png", {1900, 90}, "necklace_thumb%d.png", 7, 150, 1125, 1050, 150, 4, {100, 40},
     &Makeup::necklaceChange, &Makeup::necklaceItems, "necklaceItems"},
};
// clang-format on

// The children of `model`, in drawing order (all at z 0). An image with %d takes the index.
struct FaceRow {
    // Member pointer through which buildFace stores the created sprite, so one loop can fill all
    // these fields.
    eng::Sprite* Makeup::*field;
    const char* name;
    const char* image;
    // Points at the live index, not a copy, so buildFace reads the value the index holds when the
    // screen is built.
    int* index;  // fills %d; nullptr for a fixed image
    eng::Vec2 at;
    bool shown;
    // Independent of shown: the wands, brushes and lipstick are visible nodes with opacity 0, and
    // btnAction hides tools again through opacity, leaving the visible flag alone.
    std::uint8_t opacity;
    float scale;
    float rotation;
};

// clang-format off
const FaceRow kFace[] = {
    // field, node name, image, index filling its %d, position, shown, opacity, scale, turn
    {&Makeup::blusherBase, "blusherBase", "blusher_%d.png", &indexblusher, {297, 420}, false, 255, 1, 0},
    {&Makeup::blusherLayer, "blusherLayer", "blusher_%d.png", &indexblusher, {297, 420}, false, 255, 1, 0},
    {&Makeup::lipsBase, "lipsBase", "makeup_lips.png", nullptr, {299, 370.5f}, true, 255, 1, 0},
    {&Makeup::lipsLayer, "lipsLayer", "makeup_lips.png", nullptr, {299, 370.5f}, true, 255, 1, 0},
    {&Makeup::shadowBase, "shadowBase", "shadow_%d.png", &indexshadow, {292, 517}, false, 255, 1, 0},
    {&Makeup::shadowLayer, "shadowLayer", "shadow_%d.png", &indexshadow, {292, 517}, false, 255, 1, 0},
    {&Makeup::eyeWhites, "eyeWhites", "white_eyes.png", nullptr, {296, 502}, true, 255, 1, 0},
    {&Makeup::lensSprite, "lensSprite", "lens_%d.png", &indexlense, {296, 503}, true, 255, 1, 0},
    {&Makeup::linerSprite, "linerSprite", "makeup_liner.png", nullptr, {296, 504}, true, 255, 1, 0},
    {&Makeup::lashSprite, "lashSprite", "lash_%d.png", &indexlash, {296, 514}, true, 255, 1, 0},
    {&Makeup::necklaceSprite, "necklaceSprite", "necklace_%d.png", &indexnecklace, {301, 190}, false, 255, 1, 0},
    {&Makeup::earringSprite, "earringSprite", "earing_%d.png", &indexearing, {302, 390}, false, 255, 1, 0},
    {&Makeup::hairSprite, "hairSprite", "hair_%d.png", &indexhair, {296, 287}, true, 255, 1, 0},
    {&Makeup::lashWandLeft, "lashWandLeft", "lash_btn_6_1.png", nullptr, {259, 458}, true, 0, 1, 0},
    {&Makeup::lashWandRight, "lashWandRight", "lash_btn_6_1.png", nullptr, {340, 545}, true, 0, 1, 0},
    {&Makeup::blusherBrush, "blusherBrush", "blusher_btn_4_1.png", nullptr, {230, 260}, true, 0, 1, 0},
    {&Makeup::shadowBrush, "shadowBrush", "shadow_btn_7_1.png", nullptr, {390, 285}, true, 0, 1.5f, 25},
    {&Makeup::lipstick, "lipstick", "lip_btn_color1.png", nullptr, {230, 260}, true, 0, 1, 0},
};
// clang-format on

// The tools resting on their category buttons, in the buttons' own coordinates.
struct IconRow {
    eng::Sprite* Makeup::*field;
    const char* name;
    const char* image;
    // Category tag, counted from 1; the button is found at categoryButtons[category - 1].
    int category;
    eng::Vec2 at;
    int z;
    float rotation;
};

// clang-format off
constexpr IconRow kIcons[] = {
    {&Makeup::blusherIcon, "blusherIcon", "blusher_btn_4_1.png", 3, {110, 70},  0, 0},
    {&Makeup::lashIcon,    "lashIcon",    "lash_btn_6_1.png",    5, {60, 100},  2, 0},
    {&Makeup::shadowIcon,  "shadowIcon",  "shadow_btn_7_1.png",  6, {110, 70},  0, 25},
};
// clang-format on

// The bar scrolls over this design width.
constexpr float kBarWidth = 2070;
// Scaled by scaleMin like the buttons, whereas the bar's width follows scaleX.
constexpr float kBarHeight = 190;
// The list sits this far up in the panel and is this much shorter than it.
constexpr float kListY = 30;
// With the list raised by 30, a panel of height h ends the list at 30 + (h - 65) = h - 35, which
// leaves 35 free at the top.
constexpr float kListShorter = 65;
constexpr double kScrollToTopTime = 0.1;

}  // namespace

std::span<const CategoryRow> categoryRows() { return kCategories; }

// Only the first "%d" is replaced, and a pattern without one comes back unchanged.
std::string numbered(const char* pattern, int n) {
    std::string name = pattern;
    if (const auto at = name.find("%d"); at != std::string::npos) {
        name.replace(at, 2, std::to_string(n));
    }
    return name;
}

Makeup::Makeup() : GameScreen(makeupFrame()) {}

Makeup* Makeup::create() { return eng::createAutoreleased<Makeup>(); }

eng::Scene* Makeup::createScene() { return sceneWith<Makeup>(); }

bool Makeup::buildScreen() {
    // Image numbers start at 1, so an index still at 0 would make buildFace ask for "hair_0.png".
    // The default is written back to the shared index and therefore outlasts this screen; a choice
    // made earlier is nonzero and stays as it is.
    for (int* index : {&indexhair, &indexlense, &indexblusher, &indexlips, &indexlash, &indexshadow,
                       &indexearing, &indexnecklace}) {
        if (*index == 0) *index = 1;
    }
    // Has to exist before buildFace, which hangs every face sprite on it.
    model = addSprite("makeup_model.png", "model", {331, 367}, Place::FitMinRow);
    buildFace();
    // After the model, so that the table draws over it.
    table = addSprite("table.png", "table", {384, 92.5f}, Place::FitMinRow);
    // Created before buildItemList, which takes the list's size from the panel and adds the list
    // to it.
    panel = addSprite("grid.png", "panel", {694, 500}, Place::Fit);
    buildCategoryBar();
    buildItemList();
    registerTouches();
    return true;
}

eng::Sprite* Makeup::addChildSprite(const std::string& image, const std::string& name, eng::Vec2 at,
                                    eng::Node* parent, int z) {
    eng::Sprite* sprite = eng::Sprite::create(image);
    sprite->setName(name);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

void Makeup::buildFace() {
    for (const FaceRow& row : kFace) {
        // A row without an index uses its image name as it stands. Otherwise the current choice is
        // filled in: with indexhair at 3, "hair_%d.png" gives "hair_3.png", so an earlier choice
        // is worn again.
        const std::string image = row.index ? numbered(row.image, *row.index) : row.image;
        eng::Sprite* sprite = addChildSprite(image, row.name, row.at, model);
        sprite->setVisible(row.shown);
        sprite->setOpacity(row.opacity);
        sprite->setScale(row.scale);
        sprite->setRotation(row.rotation);
        this->*row.field = sprite;
    }
    // Not complete yet: the layers' tags are their completion marks.
    for (eng::Sprite* layer : {blusherLayer, lipsLayer, shadowLayer}) layer->setTag(0);
}

void Makeup::buildCategoryBar() {
    categoryBar = eng::ScrollView::create(eng::ScrollView::Direction::Horizontal);
    categoryBar->setName("categoryBar");
    categoryBar->setPosition(0, 0);
    // This is the visible window of the bar; the inner container set below is the strip that
    // scrolls behind it.
    categoryBar->setContentSize({kDesignSize.width * scaleX, kBarHeight * scaleMin});
    categoryBar->setBounceEnabled(true);
    categoryBar->setTouchEnabled(true);
    categoryBar->setScrollBarEnabled(false);
    categoryBar->setInnerContainerSize({kBarWidth * scaleX, kBarHeight * scaleMin});
    addChild(categoryBar, 20);

    for (const CategoryRow& row : kCategories) {
        // Tags run from 1 to 8, array slots from 0 to 7.
        const auto i = static_cast<std::size_t>(row.tag - 1);
        categoryNames[i] = row.button;
        eng::WidgetButton* button = eng::WidgetButton::create(categoryNames[i]);
        button->setName(eng::format("categoryButtons%d", row.tag));
        button->setScale(scaleMin);
        button->setTag(row.tag);
        // The x position stretches with scaleX while the button itself is scaled by scaleMin, so
        // on a wider screen the gaps grow and the images keep their proportions.
        button->setPosition(designMin(row.buttonAt.x, row.buttonAt.y));
        button->setClickCallback(eng::bind(this, &Makeup::btnAction));
        categoryBar->addChild(button, 10);
        categoryButtons[i] = button;

        // Skips the rest of the body for an unlocked category, so anything that every button needs
        // must be added above this line.
        if (row.videoLock == 0) continue;
        // Touches pass through the badge to the button under it.
        eng::WidgetButton* badge = eng::WidgetButton::create("get_free_btn.png");
        badge->setName(eng::format("lockBadges%d", row.videoLock));
        badge->setTouchEnabled(false);
        badge->setPosition(row.badgeAt);
        button->addChild(badge);
        lockBadges[static_cast<std::size_t>(row.videoLock - 1)] = badge;
        // Registers the badge under the number that btnAction later passes to lockStillClosed; the
        // necklaces, for example, use lock 4 and lockBadges[3].
        addLock(row.videoLock, badge);
    }
    // The icons are children of the category buttons, so this loop has to follow the one that
    // fills categoryButtons.
    for (const IconRow& row : kIcons) {
        eng::Sprite* icon =
            addChildSprite(row.image, row.name, row.at,
                           categoryButtons[static_cast<std::size_t>(row.category - 1)], row.z);
        icon->setRotation(row.rotation);
        this->*row.field = icon;
    }
}

void Makeup::buildItemList() {
    const eng::Size panelSize = panel->contentSize();
    itemList = eng::ScrollView::create(eng::ScrollView::Direction::Vertical);
    itemList->setName("itemList");
    itemList->setPosition(0, kListY);
    itemList->setTouchEnabled(true);
    itemList->setContentSize({panelSize.width, panelSize.height - kListShorter});
    itemList->setBounceEnabled(true);
    itemList->setInnerContainerSize({panelSize.width, kCategories[0].listHeight});
    itemList->setScrollBarEnabled(false);
    panel->addChild(itemList);
    // The panel opens on the hair.
    buildCategory(kCategories[0]);
    showCategory(kCategories[0]);
}

void Makeup::registerTouches() {
    listenToSingleTouches(&Makeup::onTouchBegan, &Makeup::onTouchMoved, &Makeup::onTouchEnded);
}

// Appends to the category's vector without clearing it, so it must run once per category; a second
// run would leave two buttons for every item.
void Makeup::buildCategory(const CategoryRow& row) {
    Thumbnails& items = this->*row.items;
    const float width = panel->contentSize().width;
    for (int n = 1; n <= row.count; ++n) {
        eng::WidgetButton* thumb = eng::WidgetButton::create(numbered(row.thumbnail, n));
        thumb->setName(eng::format("%s%d", row.itemsName, n));
        thumb->setContentSize({width, row.rowHeight});
        // Packs category and item into one number: eye shadow 4 becomes 100 * 6 + 4 = 604. This
        // stays unambiguous while a category has fewer than 100 items.
        thumb->setTag(100 * row.tag + n);
        thumb->setClickCallback(eng::bind(this, row.callback));
        itemList->addChild(thumb);
        items.push_back(thumb);
    }
}

// Leaves other categories alone, so their thumbnails must be hidden beforehand, as btnAction does.
// Heights count upward from the bottom of the list, so the first item sits highest: the hair runs
// from 1600 down to 1600 - 7 * 200 = 200, the seven earrings from 1050 to 150. A changed count
// therefore needs a matching listHeight and firstY in the row.
void Makeup::showCategory(const CategoryRow& row) {
    itemList->setInnerContainerSize({panel->contentSize().width, row.listHeight});
    float y = row.firstY;
    for (eng::WidgetButton* thumb : this->*row.items) {
        thumb->setPosition(kThumbnailX, y);
        thumb->setVisible(true);
        thumb->setEnabled(true);
        y -= row.rowStep;
    }
}

// The tool clean-up comes before the tag check, so it happens for every tapped node, even one
// whose tag names no category. A sender that is not a node is ignored without a sound.
void Makeup::btnAction(eng::Ref* sender) {
    auto* button = dynamic_cast<eng::Node*>(sender);
    if (!button) return;
    playEffect(kClick);
    // An armed, unfinished brush vanishes, out of the finger that held it; what it painted
    // stays.
    endHold();
    for (eng::Sprite* tool : {blusherBrush, shadowBrush, lipstick}) tool->setOpacity(0);

    const int tag = button->tag();
    // Guards the table and array accesses below, which use tag - 1 as their index.
    if (tag < 1 || tag > static_cast<int>(std::size(kCategories))) {
        eng::logf("Makeup", "btnAction: no category %d", tag);
        return;
    }
    const CategoryRow& row = kCategories[tag - 1];
    // A reference, so that setting it marks the category itself as built.
    bool& built = categoryBuilt[static_cast<std::size_t>(tag - 1)];
    if (!built) {
        built = true;
        if (tag != 1) buildCategory(row);  // the hair's exist from the start
    }
    // Goes through all categories, including one built a moment ago, so the panel needs no record
    // of which was showing. Categories not built yet have empty vectors and cost nothing.
    for (const CategoryRow& other : kCategories) {
        for (eng::WidgetButton* thumb : this->*other.items) {
            thumb->setVisible(false);
            thumb->setEnabled(false);
        }
    }
    // Checked after building and hiding: behind a closed lock the list is left empty, and the
    // thumbnails already made are reused by a later tap once the lock is open.
    if (row.videoLock != 0 && lockStillClosed(row.videoLock)) return;
    showCategory(row);
    // Categories differ in height, and the list may have been scrolled down in the previous one;
    // this brings the first item into view.
    itemList->scrollToTop(kScrollToTopTime);
}

// Switches both the touch and the enabled flag of the two lists. The null checks cover a call that
// comes before buildScreen has created them.
void Makeup::onTouchStatus(bool enable) {
    for (eng::ScrollView* list : {categoryBar, itemList}) {
        if (list) list->setTouchEnabled(enable);
    }
    for (eng::ScrollView* list : {categoryBar, itemList}) {
        if (list) list->setEnabled(enable);
    }
}

eng::Node* Makeup::praiseParent() { return model; }

// Turns only the touch flag back on; the enabled flag keeps the value onTouchStatus last gave it.
void Makeup::onOverlayClosed() {
    for (eng::ScrollView* list : {categoryBar, itemList}) {
        if (list) list->setTouchEnabled(true);
    }
}

}  // namespace game
