// The host of the window and of headless runs: stands in for the Java activity with a table of
// the static methods the real host has (the game declares its own: game/app/AdmobHelper), the
// same look-up semantics as JNI (class, name and signature must all match) and a timed record of
// every call that reached a method. A test or the window decides whether the host is online and
// calls the native callbacks by name, as the real host does when a video was watched. Main
// thread only. Depends on HostBridge, NativeCallbacks.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/host/HostBridge.hpp"

namespace eng {

class DesktopHost final : public HostBridge {
public:
    using Clock = std::function<double()>;

    struct Call {
        double t = 0;
        std::string className;
        std::string method;             // the Java name
        std::vector<std::string> args;  // the arguments as text
    };
    using Observer = std::function<void(const Call&)>;

    // `clock` stamps each call (the Stage's time). No methods, and offline, until told
    // otherwise.
    explicit DesktopHost(Clock clock = {});

    // Boolean methods (the connectivity question) answer the online switch, int methods 0.
    std::optional<HostValue> callStatic(std::string_view className, std::string_view method,
                                        std::string_view signature,
                                        std::span<const HostArg> args) override;
    [[nodiscard]] bool hasStatic(std::string_view className, std::string_view method,
                                 std::string_view signature) override;

    // What boolean methods answer from now on.
    void setOnline(bool online) { m_online = online; }
    [[nodiscard]] bool online() const { return m_online; }
    // The host calls the native callback `name` (the game's reward when a video was watched).
    // False when the game installed no handler.
    bool report(std::string_view name);

    // Called after every recorded call (the window opens the store page, logs, ...).
    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // Adds a static method to the table, or takes one out (a host without a method, a
    // missing connectivity class).
    void addMethod(std::string_view className, std::string_view method, std::string_view signature);
    void removeMethod(std::string_view className, std::string_view method,
                      std::string_view signature);

    // Calls that reached a method, in order. Failed look-ups are not calls: they are counted
    // apart.
    [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }
    // Calls of the method with that Java name so far, any class.
    [[nodiscard]] int callCount(std::string_view method) const;
    [[nodiscard]] int failedLookups() const { return m_failedLookups; }
    // Forgets the record.
    void clearRecord();

protected:
    void refuseShape(std::string_view className, std::string_view method,
                     std::string_view signature) override;

private:
    void logFailedLookup(std::string_view className, std::string_view method,
                         std::string_view signature);
    void record(std::string_view className, std::string_view method, std::vector<std::string> args);

    using Key = std::tuple<std::string, std::string, std::string>;
    std::set<Key> m_methods;
    Clock m_clock;
    Observer m_observer;
    std::vector<Call> m_calls;
    int m_failedLookups = 0;
    bool m_online = false;
};

}  // namespace eng
