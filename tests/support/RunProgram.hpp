// Runs another program of the build to its end, for the tests that drive the runner, the host
// probe or a JVM as a child process, and reads back what it wrote.
#pragma once

#include <string>
#include <vector>

namespace test {

// Runs `args` (the program's path first) with the environment of this process plus `extraEnv`
// ("NAME=value", put before the inherited entries so they win), its stdout and stderr both into
// the file `log`; its exit status, or -1 when it could not start or did not exit by itself.
int runToEnd(std::vector<std::string> args, const std::string& log,
             const std::vector<std::string>& extraEnv = {});

// A whole text file; "" when it cannot be read.
[[nodiscard]] std::string readText(const std::string& path);

}  // namespace test
