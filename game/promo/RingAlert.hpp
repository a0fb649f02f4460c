// The cross-promotion poster over the title screen, in its one mode (AlertIndex 201): it asks
// the banner feed for the current turn's poster, shows it from the image cache when its link
// is unchanged, it was closed before and its file was drawn for this screen (orientation and
// scaleMin), downloads it otherwise, fits it into the built-in poster's box, drops it in over a
// dimmed backdrop, opens the poster's store link on a tap and sends it back down on its close
// button, advancing the turn (5 back to 1). A turn whose link changed forgets its cached poster
// before the new image is asked for. It reports its state through the process-wide variables
// the title screen polls, and it removes itself from the title whenever it ends, early or not.
// It is on screen (visible) only from the moment the poster drops in: until then the title is
// played as if offline, and the title drops the overlay when the player moves on first.
//
// Everything from the network is untrusted: a failed request, a feed that does not parse or
// lacks the turn, an image that does not decode, ends the overlay with one log line and the
// title unlocked; a cached file that is missing or unreadable is downloaded again. Responses
// that come after the overlay is gone are dropped.
//
// Depends on the frame's shared state and host calls (game/app), the feed reader, and the
// engine's HTTP client, files, store, images and render targets.
#pragma once

#include <string>
#include <vector>

#include "engine/render/Texture.hpp"
#include "engine/scene/Layer.hpp"

namespace eng {
class Sprite;
class Touch;
class TouchListener;
class WidgetButton;
struct HttpResponse;
}  // namespace eng

namespace game {

class RingAlert : public eng::Layer {
public:
    [[nodiscard]] static RingAlert* create();
    bool init() override;
    void onExit() override;
    [[nodiscard]] std::string className() const override { return "RingAlert"; }

    // --- the feed and the image cache ----------------------------------------------------
    void onBannerFeedResponse(const eng::HttpResponse& response);
    void writeFileFromRequest(const eng::HttpResponse& response, const std::string& fileName);
    void loadDataWithRapidJson(const eng::HttpResponse& response);
    void getProfilePictureFromServer(const std::string& address);
    void onPosterImageResponse(const eng::HttpResponse& response);
    // Saves the poster's image, as drawn at scaleMin (fitted into the poster), as the turn's
    // cache file.
    void generatePosterImage();

    // --- the poster ----------------------------------------------------------------------
    void onwebClose(eng::Ref* sender);
    void onwebCloseDelay();
    void TouchStatus(bool enable);
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);

    // The biggest side a downloaded poster image may have, in pixels: twice the design frame's
    // height. (A cache file is as large as the poster is drawn, which may be more.)
    static constexpr int kMaxPosterSide = 2048;

    eng::Size visibleSize;
    float scaleX = 1.f;
    float scaleY = 1.f;
    float scaleMin = 1.f;
    std::string feedFilePath;
    eng::Sprite* poster = nullptr;
    eng::WidgetButton* closeButton = nullptr;
    eng::Sprite* dimmer = nullptr;
    eng::TouchListener* touchListener = nullptr;

private:
    // The layout of one orientation. The poster and the dimmer sit at the centre of the
    // visible area; heights of the moves are design units (times scaleY).
    struct Layout {
        const char* image;  // the built-in poster, shown until the feed's image is in
        eng::Size box;      // the built-in image's size: any poster image is fitted into it
        eng::Vec2 close;    // the close button on the built-in image, in its coordinates
        float bounce;       // how far the moves overshoot above and dip below the rest
    };
    [[nodiscard]] const Layout& layout() const;
    // Where the poster's centre is at `rise` design units above the visible area's centre.
    [[nodiscard]] eng::Vec2 posterAt(float rise) const {
        return {visibleSize.width / 2, visibleSize.height / 2 + rise * scaleY};
    }
    // Below the visible area, where the poster waits and leaves to.
    [[nodiscard]] eng::Vec2 hiddenPoster() const { return {visibleSize.width / 2, -1500 * scaleY}; }
    // "getPosterTurnIndex", read as 1 when the store holds something outside 1..5.
    [[nodiscard]] int currentTurn() const;

    // Sends a GET tied to this overlay's life; false (and the overlay ended) when the address
    // is not http(s).
    bool fetch(const std::string& address, const std::string& tag,
               void (RingAlert::*handler)(const eng::HttpResponse&));
    // Clears the cached flag, record and file of `turn`.
    void forgetCachedPoster(int turn);
    // What the cache file is drawn for on this screen (posterDrawnFor).
    [[nodiscard]] std::string drawnFor() const;
    // Shows the cached file of `turn`; false (with a log line) when it is missing, unusable or
    // drawn for another screen.
    bool showCachedPoster(int turn);
    // The entrance: the image becomes the poster's, the backdrop dims, the poster drops in.
    void showPoster(eng::Texture* image, bool fromCache);
    // Ends the overlay without a poster: the title gets its touches back.
    void endEarly(const std::string& why);
    void logFailedRequest(const eng::HttpResponse& response);

    eng::RefPtr<eng::Texture> m_image;  // the downloaded or cached poster image
    eng::Size m_drawn;                  // its size on the poster, design units
    bool m_unsaved = false;             // downloaded, not yet written to the cache
    bool m_waiting = false;             // a request of this overlay is in flight
    bool m_ended = false;
};

}  // namespace game
