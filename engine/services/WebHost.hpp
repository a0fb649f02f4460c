// The host of the browser build: the page's JavaScript stands in for the phone's Java activity.
// Each static method the game calls (its ads, store page, save and share, the connectivity
// question, and the sound through HostAudio) is looked up in the page's table of host methods
// (web/host.js, Module.makeoverHost) by class, name and JNI signature, and called there with the
// arguments as JavaScript values (booleans, numbers, strings); a method answers undefined, a
// boolean or an integer. Arguments that do not fit the signature never reach the page, as with
// JNI. The page calls the native callbacks back through makeover_web_callback. Main thread only
// (the page has one). Depends on HostBridge and emscripten's JS glue.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "engine/host/HostBridge.hpp"

namespace eng {

class WebHost final : public HostBridge {
public:
    std::optional<HostValue> callStatic(std::string_view className, std::string_view method,
                                        std::string_view signature,
                                        std::span<const HostArg> args) override;
    [[nodiscard]] bool hasStatic(std::string_view className, std::string_view method,
                                 std::string_view signature) override;

protected:
    void refuseShape(std::string_view className, std::string_view method,
                     std::string_view signature) override;
};

}  // namespace eng
