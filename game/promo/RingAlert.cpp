#include "game/promo/RingAlert.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/Image.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/promo/BannerFeed.hpp"

namespace game {
namespace {

constexpr const char* kTag = "RingAlert";
constexpr const char* kFeedFile = "bannerFile.json";
constexpr int kTurns = 5;

eng::KeyValueStore& store() { return eng::Stage::instance().store(); }
eng::Files& files() { return eng::Stage::instance().files(); }

// One file per turn, "webPoster3.png" for turn 3, so a new poster for a turn replaces the old one.
std::string cacheFileName(int turn) { return eng::format("webPoster%d.png", turn); }

// `image` scaled to fit into `box`, aspect kept: one side meets the box's.
eng::Size fitted(eng::Size image, eng::Size box) {
    if (image.width <= 0 || image.height <= 0) return box;
    const float fit = std::min(box.width / image.width, box.height / image.height);
    return {image.width * fit, image.height * fit};
}

// The size is tested first so that memcmp does not read past the end of a short or empty file.
bool isPng(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= kSignature.size() &&
           std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) == 0;
}

// The overlay whose AlertIndex 201 is in force: only that one may clear it when it goes.
eng::WeakRef<RingAlert>& running() {
    // Held weakly so that it does not keep the overlay alive. A newer overlay takes the place
    // over, after which the older one's onExit no longer matches and leaves AlertIndex alone.
    static eng::WeakRef<RingAlert> overlay;
    return overlay;
}

}  // namespace

RingAlert* RingAlert::create() { return eng::createAutoreleased<RingAlert>(); }

const RingAlert::Layout& RingAlert::layout() const {
    static const Layout kLandscape{"web_poster1.png", {960, 700}, {885, 655}, 30};
    static const Layout kPortrait{"web_posterPortrait.png", {700, 960}, {655, 885}, 40};
    return deviceOrientation == 1 ? kLandscape : kPortrait;
}

// A stored value outside the range, such as 0 or 6, reads as turn 1 but is not rewritten here; the
// next close stores 2.
int RingAlert::currentTurn() const {
    const int turn = store().getInt(keys::getPosterTurnIndex);
    if (turn >= 1 && turn <= kTurns) return turn;
    eng::logf(kTag, "poster turn %d is out of 1..%d: using turn 1", turn, kTurns);
    return 1;
}

bool RingAlert::init() {
    if (!Layer::init()) return false;
    visibleSize = eng::Stage::instance().visibleSize();
    scaleX = visibleSize.width / kDesignSize.width;
    scaleY = visibleSize.height / kDesignSize.height;
    scaleMin = scaleX <= scaleY ? scaleX : scaleY;
    eng::Stage::instance().textureCache().purgeUnused();

    const char* why = nullptr;
    if (AlertIndex != overlay::kPoster) {
        why = "not in poster mode";
    } else if (!AdmobHelper::isInternetConnected()) {
        why = "offline";
    } else if (!isWebAddress(bannerFeedUrl)) {
        why = "the feed address of this build is not http(s)";
    }
    if (why) {
        // Nothing to show or nothing to ask: no overlay at all, so the title is not held.
        eng::logf(kTag, "no poster: %s", why);
        if (AlertIndex == overlay::kPoster) AlertIndex = 0;
        return false;
    }
    AdmobHelper::hideAd();
    running() = this;
    // Not on screen, and so holding nothing, until the poster is ready to drop in.
    setVisible(false);

    const Layout& l = layout();
    poster = eng::Sprite::create(l.image);
    poster->setName("poster");
    poster->setPosition(hiddenPoster());
    poster->setScale(scaleMin);
    poster->setVisible(false);
    addChild(poster);

    closeButton = eng::WidgetButton::create("web_close.png");
    closeButton->setName("closeButton");
    closeButton->setZoomScale(0.01f);
    closeButton->setClickCallback(eng::bind(this, &RingAlert::onwebClose));
    closeButton->setPosition(l.close);
    poster->addChild(closeButton);

    auto* touches = eng::AllAtOnceTouchListener::create();
    touches->onBegan = eng::bind(this, &RingAlert::onTouchesBegan);
    touches->onMoved = eng::bind(this, &RingAlert::onTouchesMoved);
    touches->onEnded = eng::bind(this, &RingAlert::onTouchesEnded);
    eng::Stage::instance().touchDispatcher().add(touches, this);
    touchListener = touches;

    // The address was checked above, so this cannot end the overlay before it has a parent.
    fetch(bannerFeedUrl, "GET test1", &RingAlert::onBannerFeedResponse);
    return true;
}

// endEarly and onwebCloseDelay set m_ended before they remove the overlay, so on those paths only
// the base class's part runs here.
void RingAlert::onExit() {
    // Left with its title (the scene was replaced) while still running: nothing it asked for
    // may land any more (requests are tied to this overlay's life), and the poster mode is over.
    if (!m_ended && running().get() == this) {
        if (m_waiting) eng::logLine(kTag, "the title screen went before the poster came: dropped");
        if (AlertIndex == overlay::kPoster) AlertIndex = 0;
        m_ended = true;
    }
    Layer::onExit();
}

// On a refused address the overlay has already been removed and may be destroyed when this
// returns, so a caller must not touch its members after a false.
bool RingAlert::fetch(const std::string& address, const std::string& tag,
                      void (RingAlert::*handler)(const eng::HttpResponse&)) {
    if (!isWebAddress(address)) {
        endEarly("not fetching a poster address that is not http(s)");
        return false;
    }
    // Set before the request goes out: the handlers clear it, and setting it afterwards could undo
    // that.
    m_waiting = true;
    eng::Stage::instance().http().get(address, tag, eng::bind(this, handler), lifeToken());
    return true;
}

void RingAlert::logFailedRequest(const eng::HttpResponse& response) {
    eng::logf(kTag, "onHttpRequestCompleted - Response code: %ld", response.status);
    eng::logLine(kTag, "onHttpRequestCompleted - Response failed");
    eng::logf(kTag, "onHttpRequestCompleted - Error buffer: %s", response.error.c_str());
}

// Ends the overlay without a poster. An empty `why` means the reason has been logged already. The
// turn is not advanced, so the next overlay tries the same one again.
void RingAlert::endEarly(const std::string& why) {
    const eng::RefPtr<RingAlert> keep(this);  // removing it may release the last reference
    if (!why.empty()) eng::logf(kTag, "no poster: %s", why.c_str());
    // The state must be settled before removeFromParent, because leaving the scene brings control
    // to onExit, which looks at m_ended.
    m_ended = true;
    m_waiting = false;
    AlertIndex = 0;
    RingIndex = overlay::kClosed;
    removeFromParent();
}

void RingAlert::onBannerFeedResponse(const eng::HttpResponse& response) {
    m_waiting = false;
    // The mode may have changed or the overlay ended while the request was under way; the answer
    // is then dropped without touching the shared state.
    if (AlertIndex != overlay::kPoster || m_ended) return;
    if (!response.succeeded) {
        logFailedRequest(response);
        endEarly({});
        return;
    }
    eng::logLine(kTag, "");
    writeFileFromRequest(response, kFeedFile);
}

void RingAlert::writeFileFromRequest(const eng::HttpResponse& response,
                                     const std::string& fileName) {
    feedFilePath = files().writablePathFor(fileName);
    eng::logf(kTag, "Path= %s", feedFilePath.c_str());
    // Reading back an older file after a failed write would show a stale poster.
    if (!files().writeFileAtomically(fileName, response.body)) {
        endEarly("the feed could not be stored as " + fileName);
        return;
    }
    loadDataWithRapidJson(response);
}

void RingAlert::loadDataWithRapidJson(const eng::HttpResponse& /*response*/) {
    if (AlertIndex != overlay::kPoster || m_ended) return;
    const auto bytes = files().readFile(feedFilePath);
    if (!bytes) {
        endEarly("the stored feed cannot be read back");
        return;
    }
    const int turn = currentTurn();
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    BannerRead read = readBannerTurn(text, turn, deviceOrientation == 1);
    if (!read.turn) {
        endEarly(read.problem);
        return;
    }
    webPosterURL = read.turn->imageUrl;
    webPosterGameLink = read.turn->link;

    const std::string linkKey = keys::webPosterGameLink(turn);
    const std::string previous = store().getString(linkKey);
    // The cached picture is the old link's game: if the new image then failed, the next visit
    // would show it with the new link.
    if (previous != webPosterGameLink) forgetCachedPoster(turn);
    store().setString(linkKey, webPosterGameLink);
    if (posterSource(*read.turn, previous, store().getBool(keys::webPosterLoadedInCache(turn))) ==
            PosterSource::Cache &&
        showCachedPoster(turn)) {
        return;
    }
    getProfilePictureFromServer(webPosterURL);
}

void RingAlert::forgetCachedPoster(int turn) {
    // The flag first: a file that could not be removed is then never taken for the turn's.
    store().remove(keys::webPosterLoadedInCache(turn));
    store().remove(keys::webPosterDrawnFor(turn));
    (void)files().removeFromWritable(cacheFileName(turn));  // a failure is logged
}

std::string RingAlert::drawnFor() const { return posterDrawnFor(deviceOrientation == 1, scaleMin); }

bool RingAlert::showCachedPoster(int turn) {
    const std::string name = cacheFileName(turn);
    // Drawn at another scaleMin (a restored backup, a changed window) it would be blurred or
    // cut; drawn for the other orientation it is the other orientation's image.
    const std::string drawn = store().getString(keys::webPosterDrawnFor(turn));
    if (drawn != drawnFor()) {
        eng::logf(kTag,
                  "cached poster %s was drawn for %s, not this screen (%s): downloading it again",
                  name.c_str(), drawn.empty() ? "an unrecorded screen" : drawn.c_str(),
                  drawnFor().c_str());
        return false;
    }
    if (!files().existsInWritable(name)) {
        eng::logf(kTag, "cached poster %s is missing: downloading it again", name.c_str());
        return false;
    }
    const auto bytes = files().readFile(files().writablePathFor(name));
    if (!bytes || !isPng(*bytes)) {
        eng::logf(kTag, "cached poster %s is not a PNG: downloading it again", name.c_str());
        return false;
    }
    // The file is as large as the poster is drawn here, which on a large screen is more than
    // a downloaded image may be.
    const Layout& l = layout();
    const int largest = static_cast<int>(std::ceil(std::max(l.box.width, l.box.height) * scaleMin));
    std::optional<eng::Image> image = eng::Image::decode(*bytes, name, largest);
    if (!image) {
        eng::logf(kTag, "cached poster %s does not decode: downloading it again", name.c_str());
        return false;
    }
    isWebPosterLoaded = overlay::kPosterShown;
    showPoster(eng::Texture::create(std::move(*image), files().writablePathFor(name)), true);
    return true;
}

void RingAlert::getProfilePictureFromServer(const std::string& address) {
    eng::logLine(kTag, address);
    // Must stay the last step: a refused address ends the overlay inside fetch.
    fetch(address, "", &RingAlert::onPosterImageResponse);
}

void RingAlert::onPosterImageResponse(const eng::HttpResponse& response) {
    m_waiting = false;
    if (AlertIndex != overlay::kPoster || m_ended) return;
    if (!response.succeeded) {
        logFailedRequest(response);
        endEarly({});
        return;
    }
    // Ready only once it decodes: the title stays locked while the poster reports itself up.
    std::optional<eng::Image> image =
        eng::Image::decode(response.body, "the poster image", kMaxPosterSide);
    if (!image) {
        endEarly("the poster image from " + response.url + " is not a usable PNG or JPEG");
        return;
    }
    isWebPosterLoaded = overlay::kPosterShown;
    showPoster(eng::Texture::create(std::move(*image)), false);
}

void RingAlert::showPoster(eng::Texture* image, bool fromCache) {
    const Layout& l = layout();
    m_image = image;
    m_unsaved = !fromCache;
    setVisible(true);
    poster->setTexture(image);
    // Whatever its size (a cached file is the poster as drawn at scaleMin), the image fills the
    // design box as far as its shape allows, so the poster is never larger than the built-in
    // one, which fits every screen. The close button keeps its place in the drawn box's top
    // right corner, as far in as on the built-in image but never past the middle: inside the
    // built-in poster's area, and so inside the view.
    m_drawn = fitted(image->size(), l.box);
    poster->setContentSize(m_drawn);
    closeButton->setPosition(
        {m_drawn.width - std::min(l.box.width - l.close.x, m_drawn.width / 2),
         m_drawn.height - std::min(l.box.height - l.close.y, m_drawn.height / 2)});
    poster->setVisible(true);

    dimmer = eng::Sprite::create("black_screen.png");
    dimmer->setName("dimmer");
    // The portrait design frame's backdrop, stretched over the visible area.
    dimmer->setScale(scaleX, scaleY);
    dimmer->setPosition(posterAt(0));
    dimmer->setOpacity(0);
    addChild(dimmer, -1);
    dimmer->runAction(eng::FadeTo::create(1.0, 145));

    poster->setPosition(hiddenPoster());
    std::vector<eng::Action*> moves{eng::MoveTo::create(0.4, posterAt(l.bounce)),
                                    eng::MoveTo::create(0.2, posterAt(-l.bounce)),
                                    eng::MoveTo::create(0.2, posterAt(0))};
    if (!fromCache) {
        moves.push_back(eng::CallFunc::create(eng::bind(this, &RingAlert::generatePosterImage)));
    }
    poster->runAction(eng::Sequence::create(moves));
}

void RingAlert::generatePosterImage() {
    if (!m_image) return;
    m_unsaved = false;
    // At least a pixel each way: a sliver of a poster still leaves a file to show.
    const int w = std::max(1, static_cast<int>(m_drawn.width * scaleMin));
    const int h = std::max(1, static_cast<int>(m_drawn.height * scaleMin));
    eng::Sprite* copy = eng::Sprite::createWithTexture(m_image.get());
    copy->setName("posterCopy");
    copy->setContentSize(m_drawn);
    copy->setScale(scaleMin);
    copy->setPosition(m_drawn.width * scaleMin / 2, m_drawn.height * scaleMin / 2);
    addChild(copy);
    const int turn = currentTurn();
    const std::string name = cacheFileName(turn);
    // Not recorded until the file is there: a failed write leaves no file that passes for this
    // screen's.
    const std::string drawnKey = keys::webPosterDrawnFor(turn);
    store().remove(drawnKey);
    if (eng::RenderTarget* canvas = eng::RenderTarget::create(w, h)) {
        canvas->begin();
        canvas->drawNode(copy);
        canvas->end();
        (void)canvas->saveToFile(name, eng::RenderTarget::Format::Png,
                                 [drawnKey, drawn = drawnFor()](bool ok, const std::string&) {
                                     if (ok) store().setString(drawnKey, drawn);
                                 });
    } else {
        eng::logf(kTag, "poster not cached: no %dx%d canvas for %s", w, h, name.c_str());
    }
    copy->setVisible(false);
}

void RingAlert::TouchStatus(bool enable) {
    if (touchListener) touchListener->setEnabled(enable);
}

void RingAlert::onwebClose(eng::Ref* /*sender*/) {
    eng::Stage::instance().audio().playEffect(kClick, false, 1.f, 0.f, 1.f);
    TouchStatus(false);
    // A second click during the closing moves would advance the turn twice.
    closeButton->setEnabled(false);
    if (AlertIndex == overlay::kPoster) {
        // Closed before the entrance saved it: the turn's flag is about to say the file holds
        // this poster, so it must (an older poster of the turn could be there).
        if (m_unsaved) generatePosterImage();
        const int turn = currentTurn();
        store().setBool(keys::webPosterLoadedInCache(turn), true);
        store().setInt(keys::getPosterTurnIndex, turn + 1 > kTurns ? 1 : turn + 1);
    }
    const Layout& l = layout();
    poster->stopAllActions();  // the closing moves start from wherever the poster is
    poster->runAction(eng::Sequence::create(
        {eng::MoveTo::create(0.3, posterAt(l.bounce)),
         eng::MoveTo::create(0.3, posterAt(-l.bounce)), eng::MoveTo::create(0.4, hiddenPoster()),
         eng::CallFunc::create(eng::bind(this, &RingAlert::onwebCloseDelay))}));
}

// Last step of a normal close. AlertIndex is cleared only here, so poster mode stays in force
// during the closing moves.
void RingAlert::onwebCloseDelay() {
    // Removal may drop the last reference, so one is held until the function returns.
    const eng::RefPtr<RingAlert> keep(this);
    m_ended = true;
    RingIndex = overlay::kClosed;
    isWebPosterLoaded = overlay::kPosterClosed;
    unscheduleAllTimers();
    AlertIndex = 0;
    removeFromParent(true);
}

void RingAlert::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    const eng::Vec2 p = convertToNodeSpace(touches.front()->location());
    AlertIndexEx = overlay::kNone;
    if (!poster->isVisible() || !poster->boundingBox().contains(p)) return;
    eng::Stage::instance().audio().playEffect(kClick, false, 1.f, 0.f, 1.f);
    webPosterGameLink = store().getString(keys::webPosterGameLink(currentTurn()));
    // The host opens web pages and store pages; any other scheme could start anything.
    if (!isWebAddress(webPosterGameLink) && !isStoreLink(webPosterGameLink)) {
        eng::logLine(kTag,
                     "not opening the poster's link: only http, https and market links are opened");
        return;
    }
    AdmobHelper::showMoreApps(webPosterGameLink);
    eng::logf(kTag, "Request to: %s", webPosterGameLink.c_str());
}

void RingAlert::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    const eng::Vec2 p = convertToNodeSpace(touches.front()->location());
    eng::logf(kTag, "Move: X= %f  and  Y=%f", static_cast<double>(p.x), static_cast<double>(p.y));
}

// Nothing happens on release, as the link has already been opened when the touch began.
void RingAlert::onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/) {}

}  // namespace game
