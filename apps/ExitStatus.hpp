// The exit statuses of the makeover executable. main, the scenario runner and
// docs/running.md agree on these numbers; scripts and CI jobs read them.
#pragma once

namespace app {

enum ExitStatus : int {
    kExitOk = 0,           // every line ran and every expect held
    kExitCheckFailed = 1,  // an expect did not hold
    // the command line or the script is wrong, a line names a node the scene lacks, or a
    // frame grab, dump or (headless) setting could not be written
    kExitUsage = 2,
    // the run could not start: no display for the window, an unusable data or asset folder,
    // the application did not launch
    kExitCannotStart = 3,
};

}  // namespace app
