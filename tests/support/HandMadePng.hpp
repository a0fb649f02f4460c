// PNG files made by hand, to be damaged where decoders might judge them otherwise: RGBA rows,
// raw (each with its filter byte), deflated by zlib into one IDAT, every CRC right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Image.hpp"

namespace testsupport {

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

struct HandMade {
    int width = 0, height = 0;
    std::vector<std::uint8_t> raw;  // height rows of a filter byte and width x 4 bytes
    bool breakAdler = false;
    // The zlib header's first byte, CMF (method and window size); 0 keeps zlib's own. The
    // check bits of the second are made to fit.
    std::uint8_t zlibHeader = 0;
    std::vector<Chunk> before = {}, after = {};  // chunks around the IDAT
};
[[nodiscard]] std::vector<std::uint8_t> handMadePng(const HandMade& m);

// Raw rows of straight RGBA, each with filter byte 0 (none), repeating every `period` rows,
// and the image they make.
struct RawRows {
    std::vector<std::uint8_t> raw;
    eng::Image image;
};
[[nodiscard]] RawRows rawRows(int width, int height, int period);

}  // namespace testsupport
