// DesktopHost and the native callback registry: the method table with JNI look-up semantics,
// the call record, the online switch and rewards reaching the game's handler.
#include "engine/host/DesktopHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/host/NativeCallbacks.hpp"
#include "game/app/AdmobHelper.hpp"

namespace {

using eng::DesktopHost;
using eng::NativeCallbacks;

// Both class names come from build macros and use the slash form of JNI look-ups. The dotted-name
// row further down relies on this, since it builds a name that must miss by swapping the slashes
// for dots.
constexpr const char* kActivity = MAKEOVER_APP_ACTIVITY_CLASS;
constexpr const char* kConnectivity = MAKEOVER_CONNECTIVITY_CLASS;

// Each test gets a fresh host with its own method table, call record and online switch. The
// callback handlers are static to NativeCallbacks and outlive a test, so they need the explicit
// clear in TearDown.
class DesktopHostTest : public ::testing::Test {
protected:
    // The methods of the game's activity, as a desktop run's stand-in has them.
    DesktopHostTest() { game::declareHostMethods(host); }
    // Handlers installed by a test capture its local counters by reference. One left behind would
    // write to variables that are gone when a later test reports the same name.
    void TearDown() override { NativeCallbacks::clear(); }
    double now = 0;
    // The host reads the time through this lambda, so a test moves the clock by assigning to now.
    // Members are built before the constructor body runs, so the host is ready when its methods
    // are declared.
    DesktopHost host{[this] { return now; }};
};

// Runs each row through the call that fits its signature, then compares the newest record with
// what was passed in.
TEST_F(DesktopHostTest, EveryMethodOfTheActivityIsCalledAndRecorded) {
    struct Case {
        const char* method;
        const char* signature;
        const char* arg;  // null: no argument
    };
    const Case cases[] = {
        {"hideAd", "()V", nullptr},
        {"showAd", "()V", nullptr},
        {"load_V_Interstital_Ad", "()V", nullptr},
        {"loadAdmob", "()V", nullptr},
        {"SaveImageAndroidJNI", "()V", nullptr},
        {"ShareImageJNI", "()V", nullptr},
        {"showMoreApps", "(Ljava/lang/String;)V",
         "https://play.example/store/apps/developer?id=Quillorn"},
    };
    int observed = 0;
    // The observer runs once for each recorded call, which gives a count independent of the record
    // itself.
    host.setObserver([&](const DesktopHost::Call&) { ++observed; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Moving the clock before each call gives the rows the times 1 to 7, so a record stamped
        // with an earlier time would not match.
        now += 1;
        const bool called = c.arg
                                ? host.callStaticVoidString(kActivity, c.method, c.signature, c.arg)
                                : host.callStaticVoid(kActivity, c.method, c.signature);
        EXPECT_TRUE(called);
        // The count is kept per method name. It is 1 here because no method appears twice in the
        // table.
        EXPECT_EQ(host.callCount(c.method), 1);
        const DesktopHost::Call& last = host.calls().back();
        EXPECT_EQ(last.method, c.method);
        EXPECT_EQ(last.className, kActivity);
        EXPECT_EQ(last.t, now);
        // A method without arguments must leave an empty list, not a list holding one empty
        // string.
        EXPECT_EQ(last.args, c.arg ? std::vector<std::string>{c.arg} : std::vector<std::string>{});
    }
    EXPECT_EQ(observed, 7);
    EXPECT_EQ(host.failedLookups(), 0);
}

// Class, name and signature must all match, and the signature must fit the kind of call; a
// miss does nothing, is not a call, and never throws.
TEST_F(DesktopHostTest, FailedLookUpsDoNothing) {
    struct Case {
        const char* what;
        // Each row makes its own kind of call and reduces the answer to whether there was one. For
        // bool calls that means has_value(), because an answer of false would still be a
        // successful call.
        std::function<bool(DesktopHost&)> call;
    };
    const Case cases[] = {
        {"unknown class",
         [](DesktopHost& h) { return h.callStaticVoid("com/other/App", "hideAd", "()V"); }},
        {"unknown method",
         [](DesktopHost& h) { return h.callStaticVoid(kActivity, "hideAds", "()V"); }},
        {"wrong signature",
         [](DesktopHost& h) { return h.callStaticVoid(kActivity, "hideAd", "()Z"); }},
        {"string call of a void method",
         [](DesktopHost& h) {
             // The signature suits a string call, but hideAd is declared only as ()V, so the
             // look-up misses.
             return h.callStaticVoidString(kActivity, "hideAd", "(Ljava/lang/String;)V", "x");
         }},
        {"void call through the string signature",
         [](DesktopHost& h) {
             // Here class, name and signature all match a declared method. The call is refused
             // because callStaticVoid passes no argument where the signature wants a string.
             return h.callStaticVoid(kActivity, "showMoreApps", "(Ljava/lang/String;)V");
         }},
        {"bool call of a void method",
         [](DesktopHost& h) { return h.callStaticBool(kActivity, "hideAd", "()Z").has_value(); }},
        {"connectivity on the activity",
         [](DesktopHost& h) {
             return h.callStaticBool(kActivity, "isConnected", "()Z").has_value();
         }},
        {"dotted class name",
         [](DesktopHost& h) {
             std::string dotted = kConnectivity;
             std::replace(dotted.begin(), dotted.end(), '/', '.');
             return h.callStaticBool(dotted, "isConnected", "()Z").has_value();
         }},
        {"arguments that do not fit the signature",
         [](DesktopHost& h) {
             // An int stands where the signature wants a string, so the count of arguments is
             // right and only the kind is wrong.
             const eng::HostArg args[] = {std::int32_t{3}};
             return h.callStatic(kActivity, "showMoreApps", "(Ljava/lang/String;)V", args)
                 .has_value();
         }},
        {"an argument too many",
         [](DesktopHost& h) {
             // The first argument fits and the second has no place in the signature. The
             // string_view is spelled out because a bare literal is a pointer, which converts to
             // bool more readily than to a string_view.
             const eng::HostArg args[] = {std::string_view("x"), true};
             return h.callStatic(kActivity, "showMoreApps", "(Ljava/lang/String;)V", args)
                 .has_value();
         }},
    };
    int failed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call(host));
        // Each row must add exactly one failure, so the counter reads 1 after the first row and 10
        // after the last.
        EXPECT_EQ(host.failedLookups(), ++failed);
    }
    EXPECT_TRUE(host.calls().empty());
}

// The kinds a signature carries, in order; anything the bridge cannot pass is no shape at all.
TEST(HostBridge, SignaturesGiveTheirShape) {
    using Kind = eng::HostBridge::Kind;
    struct Case {
        const char* signature;
        // When this is false, args and result are only fillers, and the loop moves on before
        // reading them.
        bool valid;
        std::vector<Kind> args;
        Kind result;
    };
    const Case cases[] = {
        {"()V", true, {}, Kind::Void},
        {"()Z", true, {}, Kind::Bool},
        {"()I", true, {}, Kind::Int},
        {"(Ljava/lang/String;)V", true, {Kind::String}, Kind::Void},
        {"(ILjava/lang/String;ZFFF)V",
         true,
         {Kind::Int, Kind::String, Kind::Bool, Kind::Float, Kind::Float, Kind::Float},
         Kind::Void},
        {"", false, {}, Kind::Void},
        {"V", false, {}, Kind::Void},
        {"()", false, {}, Kind::Void},
        {"(V)V", false, {}, Kind::Void},
        {"()F", false, {}, Kind::Void},
        {"()Ljava/lang/String;", false, {}, Kind::Void},
        {"(J)V", false, {}, Kind::Void},
        {"([B)V", false, {}, Kind::Void},
        {"(Ljava/lang/Object;)V", false, {}, Kind::Void},
        {"(Ljava/lang/String)V", false, {}, Kind::Void},
        {"(I", false, {}, Kind::Void},
        {"()VV", false, {}, Kind::Void},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const std::optional<eng::HostBridge::Shape> shape = eng::HostBridge::shapeOf(c.signature);
        ASSERT_EQ(shape.has_value(), c.valid);
        if (!shape) continue;
        EXPECT_EQ(shape->args, c.args);
        EXPECT_EQ(shape->result, c.result);
    }
}

TEST_F(DesktopHostTest, AMethodOfAnyShapeIsCalledWithItsArgumentsAsText) {
    host.addMethod(kActivity, "playEffect", "(ILjava/lang/String;ZFFF)V");
    EXPECT_TRUE(host.hasStatic(kActivity, "playEffect", "(ILjava/lang/String;ZFFF)V"));
    // One F fewer makes it a different signature, and a near match does not count.
    EXPECT_FALSE(host.hasStatic(kActivity, "playEffect", "(ILjava/lang/String;ZFF)V"));
    const eng::HostArg args[] = {std::int32_t{7}, std::string_view("a.mp3"), true, 1.f, 0.f, 0.5f};
    const std::optional<eng::HostValue> answer =
        host.callStatic(kActivity, "playEffect", "(ILjava/lang/String;ZFFF)V", args);
    // The two layers say different things: an empty optional means the call was not made, while a
    // monostate inside it means a void method was called.
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*answer));
    // Numbers are recorded in fixed text form, floats with six decimals, so 0.5f becomes
    // "0.500000" and the bool becomes "true".
    EXPECT_EQ(host.calls().back().args,
              (std::vector<std::string>{"7", "a.mp3", "true", "1.000000", "0.000000", "0.500000"}));
}

TEST_F(DesktopHostTest, ConnectivityAnswersTheOnlineSwitchAndReadsOfflineWhenMissing) {
    // The host starts offline. Comparing the optional with false also proves that an answer came
    // back, since nullopt does not equal false.
    EXPECT_EQ(host.callStaticBool(kConnectivity, "isConnected", "()Z"), false);
    host.setOnline(true);
    EXPECT_EQ(host.callStaticBool(kConnectivity, "isConnected", "()Z"), true);
    EXPECT_EQ(host.callCount("isConnected"), 2);

    host.removeMethod(kConnectivity, "isConnected", "()Z");
    EXPECT_EQ(host.callStaticBool(kConnectivity, "isConnected", "()Z"), std::nullopt);
    // The failed look-up leaves the count at the two calls that were answered.
    EXPECT_EQ(host.callCount("isConnected"), 2);
    host.addMethod(kConnectivity, "isConnected", "()Z");
    // The switch belongs to the host and not to the method entry, so it still reads online after
    // the method was removed and added again.
    EXPECT_EQ(host.callStaticBool(kConnectivity, "isConnected", "()Z"), true);
}

TEST_F(DesktopHostTest, CallbacksReachTheInstalledHandlerByName) {
    EXPECT_FALSE(host.report("myCppFunction")) << "no handler installed yet";
    int rewards = 0, messages = 0;
    NativeCallbacks::setHandler("myCppFunction", [&] { ++rewards; });
    NativeCallbacks::setHandler("myInternetMessage", [&] { ++messages; });
    EXPECT_TRUE(host.report("myCppFunction"));
    EXPECT_TRUE(host.report("myCppFunction"));
    EXPECT_TRUE(host.report("myInternetMessage"));
    EXPECT_EQ(rewards, 2);
    EXPECT_EQ(messages, 1);
    // An empty function uninstalls the handler, and report then returns false as it did before any
    // was set.
    NativeCallbacks::setHandler("myCppFunction", {});
    EXPECT_FALSE(host.report("myCppFunction"));
    EXPECT_EQ(rewards, 2);
}

// Calls from the host's own thread go through the dispatcher; the handler is looked up when the
// dispatched call runs, so one removed in between is not called.
TEST(NativeCallbacks, HostThreadCallsGoThroughTheDispatcher) {
    // Stands in for the game thread's work list: the test decides when each queued call runs.
    std::vector<std::function<void()>> queue;
    int rewards = 0;
    NativeCallbacks::setHandler("myCppFunction", [&] { ++rewards; });
    EXPECT_TRUE(NativeCallbacks::invokeFromHost("myCppFunction"));  // no dispatcher: direct
    EXPECT_EQ(rewards, 1);

    // The dispatcher holds a reference to the local queue, so it has to be taken out again before
    // this test ends.
    NativeCallbacks::setHostThreadDispatcher(
        [&](std::function<void()> fn) { queue.push_back(std::move(fn)); });
    EXPECT_TRUE(NativeCallbacks::invokeFromHost("myCppFunction"));
    EXPECT_TRUE(NativeCallbacks::invokeFromHost("myCppFunction"));
    // An unknown name is refused at once and queues nothing, which is why the queue holds two
    // entries and not three.
    EXPECT_FALSE(NativeCallbacks::invokeFromHost("unknown"));
    EXPECT_EQ(rewards, 1);
    ASSERT_EQ(queue.size(), 2u);
    queue[0]();
    EXPECT_EQ(rewards, 2);
    NativeCallbacks::setHandler("myCppFunction", {});
    queue[1]();
    EXPECT_EQ(rewards, 2);

    // A handler may replace itself while it runs.
    NativeCallbacks::setHostThreadDispatcher({});
    // Replacing the handler from inside must not destroy the function that is still running. The
    // first invoke counts once and returns true, and the second finds no handler, so rewards goes
    // from 2 to 3.
    NativeCallbacks::setHandler("myCppFunction", [&] {
        ++rewards;
        NativeCallbacks::setHandler("myCppFunction", {});
    });
    EXPECT_TRUE(NativeCallbacks::invoke("myCppFunction"));
    EXPECT_FALSE(NativeCallbacks::invoke("myCppFunction"));
    EXPECT_EQ(rewards, 3);
    // This test has no fixture to clear the static handlers for it.
    NativeCallbacks::clear();
}

}  // namespace
