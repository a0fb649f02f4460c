// The banner feed as the network may deliver it: any bytes, read for every turn in one
// orientation (the input's length picks it, so both are reached). A read either offers a poster
// whose image address is one the overlay may fetch, or says in one line why not; the choice
// between the cache and a download follows the stored link and the saved flag alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/promo/BannerFeed.hpp"
#include "tests/fuzz/FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view feed(reinterpret_cast<const char*>(data), size);
    const bool landscape = size % 2 == 1;
    for (int turn = 1; turn <= 5; ++turn) {
        const game::BannerRead read = game::readBannerTurn(feed, turn, landscape);
        if (!read.turn) {
            FUZZ_CHECK(!read.problem.empty());
            FUZZ_CHECK(read.problem.find('\n') == std::string::npos);
            continue;
        }
        FUZZ_CHECK(read.problem.empty());
        FUZZ_CHECK(game::isWebAddress(read.turn->imageUrl));
        using game::PosterSource;
        const game::BannerTurn& t = *read.turn;
        FUZZ_CHECK(game::posterSource(t, t.link, true) == PosterSource::Cache);
        FUZZ_CHECK(game::posterSource(t, t.link, false) == PosterSource::Download);
        FUZZ_CHECK(game::posterSource(t, t.link + "/", true) == PosterSource::Download);
    }
    return 0;
}
