// The banner feed's format: one JSON object whose members "banner1" .. "banner5" are arrays of
// objects with the image address for each orientation ("bannerlandscape", "bannerportrait")
// and the store link ("ituneslink"). Reading a turn is a pure function of the text, so every
// malformed feed the network can deliver is handled (and tested) here, away from the overlay.
// Depends on RapidJSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

// What one turn of the feed offers.
struct BannerTurn {
    std::string imageUrl;  // the poster image for the screen's orientation
    std::string link;      // what a tap on the poster opens
};

// The outcome of reading one turn: the turn, or why the feed offers none (one line of text).
struct BannerRead {
    std::optional<BannerTurn> turn;
    std::string problem;
};

// Reads the member "banner<turn>" of `feed`. Only the image member of the orientation is
// looked at; when the array holds several objects the last one wins. A feed that is not one
// well-formed JSON object (any nesting depth is parsed without recursion), a missing member,
// an empty array, a value of another type or an image address that is not http(s) gives no
// turn and the problem.
[[nodiscard]] BannerRead readBannerTurn(std::string_view feed, int turn, bool landscape);

// Where the poster of a turn comes from once the feed offered it.
enum class PosterSource { Cache, Download };

// The cached file may stand for the turn's poster only when the feed still links the turn to
// the game it linked to before (`previousLink`, the stored link) and that poster was closed,
// and so saved, before (`savedBefore`); anything else downloads it.
[[nodiscard]] PosterSource posterSource(const BannerTurn& turn, std::string_view previousLink,
                                        bool savedBefore);

// What a poster's cache file was drawn for, as stored with it: the orientation and the
// overlay's scaleMin ("portrait 0.75", "landscape 1.40625"). A file is shown again only on a
// screen that gives the same text.
[[nodiscard]] std::string posterDrawnFor(bool landscape, float scaleMin);

// An http or https address with a host and without blanks or control characters: the only
// kind the poster fetches or opens.
[[nodiscard]] bool isWebAddress(std::string_view address);

// A store link, "market://" and something after it, without blanks or control characters: the
// usual form of a store page on Android. The poster opens it (through the host) but never
// fetches it.
[[nodiscard]] bool isStoreLink(std::string_view link);

}  // namespace game
