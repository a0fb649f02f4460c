/*
 * Turns feed text into the poster offer for one turn, or one line saying why there is none.
 * Reading narrows step by step, from raw bytes to JSON object, to the turn's array, to its last
 * entry, and the first failed check returns with the problem set and no turn. The address tests,
 * the cache choice and the drawn-for text are separate helpers that RingAlert calls before
 * fetching, opening or reusing a poster. Nothing is kept between calls, so they can run in any
 * order.
 */
#include "game/promo/BannerFeed.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cctype>

#include "engine/base/Log.hpp"

namespace game {
namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    // The length test must come first: std::equal walks the whole prefix and would read past the
    // end of a shorter s. The casts matter too, as std::tolower is undefined for negative char
    // values.
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The string member `name` of `object`, or nullopt (with `problem` set) when it is missing or
// not a string.
std::optional<std::string> stringMember(const rapidjson::Value& object, const char* name,
                                        const std::string& where, std::string& problem) {
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd()) {
        problem = eng::format("%s has no \"%s\"", where.c_str(), name);
        return std::nullopt;
    }
    if (!it->value.IsString()) {
        problem = eng::format("%s: \"%s\" is not a string", where.c_str(), name);
        return std::nullopt;
    }
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

bool hasBlankOrControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 text is accepted; without the unsigned cast they could
        // compare as negative and count as blanks.
        return u <= 0x20 || u == 0x7f;
    });
}

}  // namespace

bool isWebAddress(std::string_view address) {
    std::string_view rest;
    if (startsWithNoCase(address, "http://")) {
        rest = address.substr(7);
    } else if (startsWithNoCase(address, "https://")) {
        rest = address.substr(8);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/') return false;
    return !hasBlankOrControl(address);
}

bool isStoreLink(std::string_view link) {
    constexpr std::string_view kScheme = "market://";
    return startsWithNoCase(link, kScheme) && link.size() > kScheme.size() &&
           !hasBlankOrControl(link);
}

PosterSource posterSource(const BannerTurn& turn, std::string_view previousLink, bool savedBefore) {
    return savedBefore && previousLink == turn.link ? PosterSource::Cache : PosterSource::Download;
}

std::string posterDrawnFor(bool landscape, float scaleMin) {
    // Nine significant digits tell any two different floats apart, so equal text means the same
    // scale.
    return eng::format("%s %.9g", landscape ? "landscape" : "portrait",
                       static_cast<double>(scaleMin));
}

BannerRead readBannerTurn(std::string_view feed, int turn, bool landscape) {
    BannerRead read;
    // A NUL would end RapidJSON's view of the text early and let trailing bytes through.
    if (feed.find('\0') != std::string_view::npos) {
        read.problem = "the feed holds a NUL byte";
        return read;
    }
    rapidjson::Document doc;
    // Iterative: a feed nested 100,000 deep must not exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(feed.data(),
                                                                                      feed.size());
    if (doc.HasParseError()) {
        read.problem =
            eng::format("the feed is not JSON (%s at byte %zu)",
                        rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
        return read;
    }
    if (!doc.IsObject()) {
        read.problem = "the feed is not a JSON object";
        return read;
    }
    // The turn is not range-checked here: 7 looks up "banner7" and, if that is absent, ends as a
    // missing member.
    const std::string member = eng::format("banner%d", turn);
    // Looked up through a const view: the document's own iterators compare ambiguously in C++20.
    const rapidjson::Value& root = doc;
    const auto found = root.FindMember(member.c_str());
    if (found == root.MemberEnd()) {
        read.problem = eng::format("the feed has no \"%s\"", member.c_str());
        return read;
    }
    if (!found->value.IsArray()) {
        read.problem = eng::format("\"%s\" is not an array", member.c_str());
        return read;
    }
    const auto& posters = found->value.GetArray();
    if (posters.Empty()) {
        read.problem = eng::format("\"%s\" is empty", member.c_str());
        return read;
    }
    const char* imageMember = landscape ? "bannerlandscape" : "bannerportrait";
    BannerTurn last;
    // Every entry must be well formed although only the last is kept: if the first of two lacks
    // "ituneslink", the turn fails with "banner2[0]" named in the problem.
    for (rapidjson::SizeType i = 0; i < posters.Size(); ++i) {
        const std::string where = eng::format("%s[%u]", member.c_str(), i);
        const rapidjson::Value& poster = posters[i];
        if (!poster.IsObject()) {
            read.problem = where + " is not an object";
            return read;
        }
        std::optional<std::string> image = stringMember(poster, imageMember, where, read.problem);
        if (!image) return read;
        std::optional<std::string> link = stringMember(poster, "ituneslink", where, read.problem);
        if (!link) return read;
        last = {std::move(*image), std::move(*link)};
    }
    // Only the winning entry's image address is tested. The link is passed on unjudged, and
    // RingAlert checks it when the poster is tapped.
    if (!isWebAddress(last.imageUrl)) {
        read.problem =
            eng::format("the image address of \"%s\" is not an http(s) address", member.c_str());
        return read;
    }
    read.turn = std::move(last);
    return read;
}

}  // namespace game
