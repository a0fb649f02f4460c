// What the file crash writer writes in each round, shared by the writer and the test that
// checks what a killed writer left behind. Each kind is one file the game writes, written the
// way the game writes it. A round's file can be told whole: the feed text names its round at
// both ends and has that round's length; an image's rows all carry the colour of one round
// (six colours in turn), brightening from top to bottom, so a file torn between two rounds, or
// cut short and filled in by a lenient decoder, has rows that match no single round.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace test::filecrash {

struct Kind {
    const char* name;  // the writer's argument
    const char* file;  // in the writable directory
    bool image;
    bool jpeg;
    int width, height;
};

inline constexpr std::array kKinds = {
    Kind{"feed", "bannerFile.json", false, false, 0, 0},
    Kind{"poster", "webPoster1.png", true, false, 700, 960},
    Kind{"snapshot", "RenderedImage.jpg", true, true, 768, 1024},
    Kind{"photo", "RenderedImage.png", true, false, 768, 1024},
};

inline const Kind* findKind(std::string_view name) {
    for (const Kind& k : kKinds) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

inline std::string feedText(int round) {
    const std::string n = std::to_string(round);
    // 1 kB to 200 kB, so that some writes take long enough to be cut.
    const std::size_t length = 1000 + static_cast<std::size_t>(round) * 7919 % 200000;
    return "{\"round\":" + n + ",\"pad\":\"" +
           std::string(length, static_cast<char>('a' + round % 26)) + "\",\"end\":" + n + "}";
}

inline constexpr std::array<std::uint32_t, 6> kBases = {0xff0000, 0x00ff00, 0x0000ff,
                                                        0xffff00, 0xff00ff, 0x00ffff};

// The opaque straight 0xAARRGGBB colour of row y of an image of `height` rows in `round`.
inline std::uint32_t rowColour(int round, int y, int height) {
    const std::uint32_t base = kBases[static_cast<std::size_t>(round % 6)];
    const auto level = static_cast<std::uint32_t>(96 + 159 * y / (height > 1 ? height - 1 : 1));
    std::uint32_t c = 0xff000000u;
    for (int shift : {16, 8, 0}) {
        if (base >> shift & 0xff) c |= level << shift;
    }
    return c;
}

}  // namespace test::filecrash
