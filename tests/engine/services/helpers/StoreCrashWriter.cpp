// The writer the store's crash test kills: opens the store given on the command line, reports
// "ready" on stdout, then writes round after round of values until it is killed, with a '.' on
// stdout after each finished round (dropped when the pipe is full: nobody waits for it). Round r
// sets every key of the pattern below to its round-r value and then "round" = r, so a reader can
// tell, key by key, which round it saw.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "StoreCrashPattern.hpp"
#include "engine/services/SqliteStore.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_crash_writer DATABASE\n");
        return 2;
    }
    auto store = eng::SqliteStore::open(argv[1]);
    if (!store->isPersistent()) return 3;
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 4;
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    for (int round = store->getInt(test::crash::kRoundKey) + 1;; ++round) {
        for (int k = 0; k < test::crash::kKeys; ++k) test::crash::writeKey(*store, k, round);
        store->setInt(test::crash::kRoundKey, round);
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, ".", 1);
    }
}
