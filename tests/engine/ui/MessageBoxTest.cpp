// The message box reaches the installed presenter, or the log when there is none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/ui/MessageBox.hpp"

namespace {

TEST(MessageBox, GoesToThePresenterOrElseToTheLog) {
    std::vector<std::string> shown;
    // The lambda writes to `shown` by reference, so the presenter it replaces is kept and must be
    // back in place before the vector is destroyed.
    auto previous =
        eng::MessageBox::setPresenter([&](const std::string& title, const std::string& message) {
            shown.push_back(title + "|" + message);
        });
    eng::MessageBox::show("Please check internet connection", "");
    EXPECT_EQ(shown, std::vector<std::string>{"Please check internet connection|"});

    std::vector<std::string> logged;
    auto previousSink = eng::setLogSink(
        [&](std::string_view, std::string_view text) { logged.emplace_back(text); });
    // With an empty presenter the next message goes to the log sink, so `shown` has to stay at one
    // entry.
    eng::MessageBox::setPresenter({});
    eng::MessageBox::show("Title", "Text");
    // Sink and presenter are restored ahead of the ASSERT, because a failing ASSERT returns from
    // the test at once.
    eng::setLogSink(previousSink);
    eng::MessageBox::setPresenter(previous);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Title"), std::string::npos);
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
