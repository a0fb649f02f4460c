// Defaults for what the tests read from the environment, set before any test runs; a value
// already in the environment wins.
#include <cstdlib>

namespace {

struct Defaults {
    Defaults() {
        ::setenv("MAKEOVER_TEST_DATA", MAKEOVER_TEST_DATA_DIR, 0);
        ::setenv("MAKEOVER_ASSETS", MAKEOVER_TEST_ASSETS, 0);
        ::setenv("MAKEOVER_SHARED", MAKEOVER_SHARED_DIR, 0);
        // No sound card on build machines: SDL would fail to open ALSA.
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};

const Defaults defaults;

}  // namespace
