/*
 * Builds a PNG chunk by chunk around rows deflated with zlib. Changes to the compressed stream are
 * made before its chunk is written, so the CRC matches the altered bytes and only the zlib layer
 * can show the damage.
 */
#include "HandMadePng.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace testsupport {

std::vector<std::uint8_t> handMadePng(const HandMade& m) {
    // compressBound gives the worst case; compress2 then sets zSize to the length used, and the
    // surplus is cut off.
    std::vector<std::uint8_t> z(compressBound(static_cast<uLong>(m.raw.size())));
    uLongf zSize = static_cast<uLongf>(z.size());
    EXPECT_EQ(compress2(z.data(), &zSize, m.raw.data(), static_cast<uLong>(m.raw.size()), 6), Z_OK);
    z.resize(zSize);
    // The stream ends with its Adler-32 checksum, and a XOR with a non-zero value always changes
    // the byte.
    if (m.breakAdler) z.back() ^= 0x5a;
    if (m.zlibHeader != 0) {
        z[0] = m.zlibHeader;
        z[1] = static_cast<std::uint8_t>(z[1] & 0xe0);  // the level kept, no dictionary
        // The two header bytes, read as one big-endian number, must be a multiple of 31: 0x78 0x80
        // is 30848, remainder 3, so 28 is added, giving 0x9c.
        z[1] = static_cast<std::uint8_t>(z[1] + (31 - (z[0] * 256u + z[1]) % 31) % 31);
    }
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
    };
    const auto chunk = [&](const std::string& type, const std::vector<std::uint8_t>& data) {
        be32(out, static_cast<std::uint32_t>(data.size()));
        // Taken after the length, because the CRC covers the type and data only.
        const std::size_t start = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        be32(out, static_cast<std::uint32_t>(
                      crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    };
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, static_cast<std::uint32_t>(m.width));
    be32(ihdr, static_cast<std::uint32_t>(m.height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    for (const Chunk& c : m.before) chunk(c.type, c.data);
    chunk("IDAT", z);
    for (const Chunk& c : m.after) chunk(c.type, c.data);
    chunk("IEND", {});
    return out;
}

RawRows rawRows(int width, int height, int period) {
    RawRows r;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        r.raw.push_back(0);
        for (int x = 0; x < width * 4; ++x) {
            // Rows repeat through y % period, so period must not be 0. With x 10, y 5 and period 4
            // the value is 110 + 29 + 14 = 153; larger sums keep their low eight bits.
            const auto v = static_cast<std::uint8_t>(x * 11 + (y % period) * 29 + (x * x) / 7);
            r.raw.push_back(v);
            rgba.push_back(v);
        }
    }
    r.image = eng::Image::fromStraightRgba(width, height, rgba);
    return r;
}

}  // namespace testsupport
