// The platform's message box: a title and a message shown without blocking the frame loop.
// Runtimes install the presenter (a desktop window shows a dialog; the headless runtime
// records the call). Until one is installed the box is written to the log.
// Depends on the log only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng {

class MessageBox {
public:
    using Presenter = std::function<void(const std::string& title, const std::string& message)>;

    // Shows the box through the installed presenter. Returns at once.
    static void show(std::string_view title, std::string_view message);
    // Installs `presenter` (empty: back to logging). Returns the previous one.
    static Presenter setPresenter(Presenter presenter);
};

}  // namespace eng
