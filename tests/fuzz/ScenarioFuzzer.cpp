// Scenario scripts as testers and CI write them, typos and all. A script is either taken whole
// or refused with one error and its line; a taken script has its commands in line order, waits
// and frame counts within the runner's bounds, and file names that stay inside the run's folder
// (a shot or a dump must never write outside it).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apps/ScenarioScript.hpp"
#include "engine/services/Files.hpp"
#include "tests/fuzz/FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::ScriptResult result = app::parseScript(text);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (!result.script) {
        FUZZ_CHECK(!result.error.empty());
        FUZZ_CHECK(result.errorLine >= 0 && result.errorLine <= lines);
        return 0;
    }
    FUZZ_CHECK(result.error.empty());
    int previousLine = 0;
    for (const app::ScriptCommand& c : result.script->commands) {
        FUZZ_CHECK(c.line > previousLine && c.line <= lines);
        previousLine = c.line;
        switch (c.op) {
            case app::Op::Wait:
                FUZZ_CHECK(std::isfinite(c.seconds) && c.seconds >= 0 &&
                           c.seconds <= app::kMaxWaitSeconds);
                break;
            case app::Op::Frames:
                FUZZ_CHECK(c.count >= 0 && c.count <= app::kMaxFrames);
                break;
            case app::Op::Shot:
            case app::Op::Dump:
                FUZZ_CHECK(eng::Files::isSafeRelativeName(c.value));
                break;
            default:
                break;
        }
    }
    return 0;
}
