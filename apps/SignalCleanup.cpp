// The signal thread: sigwait instead of a handler, so the clean-up may use the file system.
#include "apps/SignalCleanup.hpp"

#include <pthread.h>
#include <unistd.h>
#include <csignal>

#include <mutex>
#include <thread>

#include "engine/services/Files.hpp"

namespace app {
namespace {

std::mutex& folderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& folderSlot() {
    static std::filesystem::path folder;
    return folder;
}

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void setFolderToRemoveOnTermination(const std::filesystem::path& folder) {
    std::lock_guard lock(folderMutex());
    folderSlot() = folder;
}

void removeFolderOnTermination() {
    const sigset_t set = terminationSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread([set] {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) return;
        {
            // Held to the end: a session closing now must not race the removal.
            std::lock_guard lock(folderMutex());
            // The frame grab or dump being written (in --shots, outside the data folder) would
            // leave its temporary behind.
            eng::removeTemporariesInFlight();
            std::error_code ec;
            if (!folderSlot().empty()) std::filesystem::remove_all(folderSlot(), ec);
            ::signal(sig, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            ::raise(sig);
        }
        ::_exit(128 + sig);
    }).detach();
}

}  // namespace app
