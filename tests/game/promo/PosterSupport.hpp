// What the poster tests share: a loopback server that serves a banner feed and its images,
// the game launched against it, and small readers for the files and nodes the poster leaves.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "support/GameHarness.hpp"
#include "support/LoopbackHttpServer.hpp"

namespace promo_test {

// A PNG of one colour (straight 0xAARRGGBB).
inline std::string pngOf(int width, int height, std::uint32_t argb) {
    eng::Image image(width, height);
    const std::uint32_t a = argb >> 24;
    auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    image.fill(a << 24 | premultiply(argb >> 16 & 0xff) << 16 | premultiply(argb >> 8 & 0xff) << 8 |
               premultiply(argb & 0xff));
    const std::vector<std::uint8_t> bytes = image.encodePng();
    return {bytes.begin(), bytes.end()};
}

// Holds replies back until the test opens it (at most ten seconds, so a failing test ends).
class Gate {
public:
    test::LoopbackHttpServer::Handler hold(test::LoopbackHttpServer::Reply reply) {
        return [this, reply](const std::string&) {
            std::unique_lock lock(m_mutex);
            m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
            return reply;
        };
    }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    ~Gate() { open(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Headless frames normally wait for every request in flight; this makes responses arrive
// whenever they come, as in the window, so frames can run while a reply is held back.
inline void respondAsTheyCome() {
    eng::Stage::instance().setBeforeQueueHook({});
    eng::Stage::instance().http().setHoldResponses(false);
}

// One poster object of a feed.
struct Poster {
    std::string portrait;
    std::string landscape;
    std::string link;
};

// A feed JSON with `turns[i]` as "banner<i+1>" (one object each).
inline std::string feedJson(const std::vector<Poster>& turns) {
    std::string json = R"({"status":"ok")";
    for (std::size_t i = 0; i < turns.size(); ++i) {
        json += ",\"banner" + std::to_string(i + 1) + "\":[{\"bannerlandscape\":\"" +
                turns[i].landscape + "\",\"bannerportrait\":\"" + turns[i].portrait +
                "\",\"ituneslink\":\"" + turns[i].link + "\"}]";
    }
    return json + "}";
}

// A served feed of five turns, each with its own portrait and landscape image.
struct FeedServer {
    test::LoopbackHttpServer server;
    std::string feed;

    static constexpr const char* kFeedPath = "/androidwebservice/api/banner/10";
    static std::string imagePath(int turn, bool landscape = false) {
        return "/poster" + std::to_string(turn) + (landscape ? "-landscape.png" : ".png");
    }
    static std::string link(int turn) {
        return "https://play.example/store/apps/details?id=game" + std::to_string(turn);
    }

    FeedServer() {
        std::vector<Poster> turns;
        for (int t = 1; t <= 5; ++t) {
            turns.push_back({server.url(imagePath(t)), server.url(imagePath(t, true)), link(t)});
            server.route(imagePath(t), {200, pngOf(700, 960, 0xff102030u + t), {}});
            server.route(imagePath(t, true), {200, pngOf(960, 700, 0xff302010u + t), {}});
        }
        setFeed(feedJson(turns));
    }
    void setFeed(std::string json) {
        feed = std::move(json);
        server.route(kFeedPath, {200, feed, {{"Content-Type", "application/json"}}});
    }
    [[nodiscard]] test::GameOptions options(std::string dataDir = {},
                                            eng::Size size = {768, 1024}) const {
        test::GameOptions o;
        o.online = true;
        o.feedUrl = server.url(kFeedPath);
        o.dataDir = std::move(dataDir);
        o.size = size;
        return o;
    }
};

// A data folder shared by several launches, removed at the end.
struct DataDir {
    std::filesystem::path path;
    explicit DataDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() /
               ("promo-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~DataDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    [[nodiscard]] std::string str() const { return path.string(); }
};

inline std::filesystem::path writable(const test::GameHarness& game, const std::string& name) {
    return std::filesystem::path(game.dataDir()) / "files" / name;
}

inline std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline eng::Sprite* poster(const test::GameHarness& game) {
    return game.nodeAs<eng::Sprite>("poster");
}

// Steps frames until the poster shows (false when it has not after `frames`).
inline bool untilPosterShows(test::GameHarness& game, int frames = 10) {
    // Past `frames`, frames keep coming (2 ms apart) for up to 10 s of real time: a response
    // sent as it comes may take that long on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0;; ++i) {
        if (eng::Sprite* p = poster(game); p && p->isVisible()) return true;
        // A request the last frame sent (the image after the feed) is answered before the next
        // one, however slow the machine: with responses taken as they come, ten frames are
        // only a few milliseconds of wall time (under emulation, not enough for the server).
        eng::Stage::instance().http().waitForAll();
        if (i >= frames) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        game.frames(1);
    }
}

// The poster's whole life: it shows, rests, and is closed; the overlay is gone afterwards.
inline void showAndClose(test::GameHarness& game) {
    ASSERT_TRUE(untilPosterShows(game));
    game.wait(1.0);
    game.tap("closeButton");
    game.wait(1.1);
    ASSERT_EQ(game.node("poster"), nullptr);
}

}  // namespace promo_test
