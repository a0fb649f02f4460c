// A headless run keeps its data in a fresh temporary folder; a run stopped by SIGTERM or
// SIGINT (a CI time-out, Ctrl-C) must not leave that folder behind. One thread waits for those
// two signals, which every other thread has blocked, removes the temporaries of the writes
// under way (a frame grab in --shots) and the folder registered here, then ends the process by
// the same signal, so the parent still sees how it ended.
// Depends on POSIX signals and threads.
#pragma once

#include <filesystem>

namespace app {

// Blocks SIGTERM and SIGINT and starts the waiting thread. Call from main before any other
// thread exists (threads inherit the blocked set).
void removeFolderOnTermination();
// The folder that such a signal removes; empty for none. Safe from any thread.
void setFolderToRemoveOnTermination(const std::filesystem::path& folder);

}  // namespace app
