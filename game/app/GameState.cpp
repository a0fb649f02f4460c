/*
 * Holds the shared variables and reaches them by name through two tables, one for integers and one
 * for strings, whose rows point at the live globals. Resetting, dumping and setting by name all
 * walk these tables, so a variable without a row is passed over by all three. The requested video
 * lock also has its own atomic access, since the host may read it from another thread. The storage
 * keys that carry a number are built at the end.
 */
#include "game/app/GameState.hpp"

#include <atomic>
#include <charconv>
#include <string_view>

int deviceOrientation = 0;
int RingIndex = 0;
int AlertIndexEx = 0;
int AlertIndex = 0;
int loadingScreenTag = 0;
int loadChartboost = 0;
int indexScene = 0;
int requestVideoItemIndex = 1;
int isWebPosterLoaded = 3;
std::string webPosterURL;
std::string webPosterGameLink;
int indexhair = 1;
int indexlense = 1;
int indexblusher = 1;
int indexlips = 1;
int indexlash = 1;
int indexshadow = 1;
int indexearing = 1;
int indexnecklace = 1;

namespace game {
namespace {

struct IntVar {
    const char* name;
    int* value;
    int initial;
};

// The last column repeats the initialisers above and must change with them, or a reset would
// differ from a fresh process. Row order is also the order of the dump.
const IntVar kIntVars[] = {
    {"deviceOrientation", &deviceOrientation, 0},
    {"RingIndex", &RingIndex, 0},
    {"AlertIndexEx", &AlertIndexEx, 0},
    {"AlertIndex", &AlertIndex, 0},
    {"loadingScreenTag", &loadingScreenTag, 0},
    {"loadChartboost", &loadChartboost, 0},
    {"indexScene", &indexScene, 0},
    {"requestVideoItemIndex", &requestVideoItemIndex, 1},
    {"isWebPosterLoaded", &isWebPosterLoaded, 3},
    {"indexhair", &indexhair, 1},
    {"indexlense", &indexlense, 1},
    {"indexblusher", &indexblusher, 1},
    {"indexlips", &indexlips, 1},
    {"indexlash", &indexlash, 1},
    {"indexshadow", &indexshadow, 1},
    {"indexearing", &indexearing, 1},
    {"indexnecklace", &indexnecklace, 1},
};

// No initial value is kept, because a reset empties the string, as at process start.
struct StringVar {
    const char* name;
    std::string* value;
};

const StringVar kStringVars[] = {
    {"webPosterURL", &webPosterURL},
    {"webPosterGameLink", &webPosterGameLink},
};

// The number follows the prefix with no separator or padding: "webPosterDrawnFor" and 2 give
// "webPosterDrawnFor2".
std::string numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

}  // namespace

#if defined(__cpp_lib_atomic_ref)
// The release store pairs with the acquire load below, so a thread that reads this lock number
// also sees what was written before it.
void setRequestedVideoLock(int lock) {
    std::atomic_ref<int>(requestVideoItemIndex).store(lock, std::memory_order_release);
}

int requestedVideoLock() {
    return std::atomic_ref<int>(requestVideoItemIndex).load(std::memory_order_acquire);
}
#else
// A C++ library without atomic_ref (the browser build's libc++) is one without threads here:
// the page's single thread is both the game's and the host's.
void setRequestedVideoLock(int lock) { requestVideoItemIndex = lock; }

int requestedVideoLock() { return requestVideoItemIndex; }
#endif

// These are plain writes, the lock number included, so no host callback may be reading it
// meanwhile.
void resetProcessVariables() {
    for (const IntVar& v : kIntVars) *v.value = v.initial;
    for (const StringVar& v : kStringVars) v.value->clear();
}

// Returns copies, integers first and then strings, so later changes to the variables do not show
// in the list.
std::vector<std::pair<std::string, std::string>> processVariables() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const IntVar& v : kIntVars) out.emplace_back(v.name, std::to_string(*v.value));
    for (const StringVar& v : kStringVars) out.emplace_back(v.name, *v.value);
    return out;
}

bool setProcessVariable(const std::string& name, const std::string& value) {
    for (const IntVar& v : kIntVars) {
        if (name != v.name) continue;
        int parsed = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        // The whole text has to be one number that fits an int. "12" is accepted; "12x" stops
        // early, while "", "+5" and "99999999999" fail to parse, and the variable then keeps its
        // old value.
        if (ec != std::errc() || end != value.data() + value.size()) return false;
        *v.value = parsed;
        return true;
    }
    for (const StringVar& v : kStringVars) {
        // Strings take any text as it stands, the empty one included.
        if (name != v.name) continue;
        *v.value = value;
        return true;
    }
    return false;
}

namespace keys {
std::string playVideo(int lock) { return numbered("V4VC_PlayVideo", lock); }
// Inside this namespace the name means the key builder and hides the global string of the same
// name.
std::string webPosterGameLink(int turn) { return numbered("webPosterGameLink", turn); }
std::string webPosterLoadedInCache(int turn) { return numbered("isWebPosterLoadedInCache", turn); }
std::string webPosterDrawnFor(int turn) { return numbered("webPosterDrawnFor", turn); }
}  // namespace keys

}  // namespace game
