// The worker pools under callers that overlap: two threads calling at once, and a part that
// itself calls the pool it runs on. Every part runs once, and nobody waits for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/WorkerPool.hpp"

namespace {

using eng::WorkerPool;

constexpr int kParts = 64;
constexpr int kRounds = 200;

struct Pool {
    const char* name;
    WorkerPool& (*get)();
};

const Pool kPools[] = {{"compositor", &WorkerPool::instance}, {"encoding", &WorkerPool::encoding}};

// Each slot counts the runs of one part; all must be 1 after the call.
void expectEachOnce(const std::vector<std::atomic<int>>& runs, const std::string& what) {
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].load(), 1) << what << " part " << i;
}

TEST(WorkerPool, OverlappingCallersGetEveryPartDoneOnce) {
    for (const Pool& pool : kPools) {
        SCOPED_TRACE(pool.name);
        auto caller = [&](int seed) {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<std::atomic<int>> runs(kParts);
                pool.get().run(kParts, 3,
                               [&](int part) { runs[static_cast<std::size_t>(part)]++; });
                expectEachOnce(runs, "caller " + std::to_string(seed));
            }
        };
        std::thread other(caller, 1);
        caller(0);
        other.join();
    }
}

TEST(WorkerPool, APartCallingItsOwnPoolDoesItsPartsItself) {
    for (const Pool& pool : kPools) {
        SCOPED_TRACE(pool.name);
        std::vector<std::atomic<int>> outer(8);
        std::vector<std::atomic<int>> inner(8 * kParts);
        pool.get().run(8, 3, [&](int part) {
            outer[static_cast<std::size_t>(part)]++;
            pool.get().run(kParts, 3,
                           [&](int i) { inner[static_cast<std::size_t>(part * kParts + i)]++; });
        });
        expectEachOnce(outer, "outer");
        expectEachOnce(inner, "inner");
    }
}

}  // namespace
