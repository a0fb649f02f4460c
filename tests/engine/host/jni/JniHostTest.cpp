// JniHost against a real JVM started in this process, with the Java test host on its class
// path: present methods are called (with their argument), failed look-ups are skipped with no
// exception left pending, connectivity reads offline when it cannot be asked, and Java calling
// native callbacks exported as a game's library exports them reaches the C++ handlers by name.
// One JVM per process, shared by all.
#include "engine/host/jni/JniHost.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/host/HostAudio.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "support/LogLines.hpp"

#ifndef MAKEOVER_TEST_CLASSPATH
#error "MAKEOVER_TEST_CLASSPATH must name the compiled Java test host"
#endif

#if defined(__SANITIZE_ADDRESS__)
// The JVM keeps its internal allocations until the process ends; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libjli.so\n";
}
#endif

// The entries a game's library exports (native/NativeExports.cpp), here for the test host's
// class: the VM remembered at load, and two callbacks reaching their handlers by name.
#define TEST_JNI_JOIN2(prefix, name) prefix##_##name
#define TEST_JNI_JOIN(prefix, name) TEST_JNI_JOIN2(prefix, name)
extern "C" {
JNIEXPORT jint JNICALL JNI_OnLoad_makeover(JavaVM* vm, void* /*reserved*/) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    (void)eng::JniHost::rememberVm(vm, static_cast<JNIEnv*>(env), MAKEOVER_APP_ACTIVITY_CLASS);
    return JNI_VERSION_1_8;
}
JNIEXPORT void JNICALL TEST_JNI_JOIN(MAKEOVER_JNI_PREFIX, myCppFunction)(JNIEnv*, jclass) {
    (void)eng::NativeCallbacks::invokeFromHost("myCppFunction");
}
JNIEXPORT void JNICALL TEST_JNI_JOIN(MAKEOVER_JNI_PREFIX, myInternetMessage)(JNIEnv*, jclass) {
    (void)eng::NativeCallbacks::invokeFromHost("myInternetMessage");
}
}

namespace {

using eng::JniHost;
using eng::NativeCallbacks;

constexpr const char* kActivity = MAKEOVER_APP_ACTIVITY_CLASS;
constexpr const char* kConnectivity = MAKEOVER_CONNECTIVITY_CLASS;

JavaVM* sharedVm() {
    static JavaVM* vm = [] {
        std::string classPath = "-Djava.class.path=" MAKEOVER_TEST_CLASSPATH;
        std::string checks = "-Xcheck:jni";
        JavaVMOption options[2];
        options[0].optionString = classPath.data();
        options[0].extraInfo = nullptr;
        options[1].optionString = checks.data();
        options[1].extraInfo = nullptr;
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        void* env = nullptr;
        return JNI_CreateJavaVM(&created, &env, &args) == JNI_OK ? created : nullptr;
    }();
    return vm;
}

class JniHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        vm = sharedVm();
        ASSERT_NE(vm, nullptr) << "cannot start the JVM";
        void* e = nullptr;
        ASSERT_EQ(vm->GetEnv(&e, JNI_VERSION_1_6), JNI_OK);
        env = static_cast<JNIEnv*>(e);
    }
    void TearDown() override { NativeCallbacks::clear(); }

    // After each direct call: a Java exception here is a broken test host.
    void expectNoException() {
        if (!env->ExceptionCheck()) return;
        env->ExceptionDescribe();  // prints and clears
        ADD_FAILURE() << "the Java test host threw";
    }

    // Asks the Java test host directly (not through the bridge under test).
    int javaCallCount(const char* method) {
        jclass cls = env->FindClass(kActivity);
        if (!cls) {
            env->ExceptionDescribe();  // prints and clears
            ADD_FAILURE() << "the Java test host did not load";
            return -1;
        }
        jmethodID id = env->GetStaticMethodID(cls, "callCount", "(Ljava/lang/String;)I");
        jstring name = env->NewStringUTF(method);
        const jint n = env->CallStaticIntMethod(cls, id, name);
        expectNoException();
        env->DeleteLocalRef(name);
        env->DeleteLocalRef(cls);
        return n;
    }
    std::u16string javaLastArgument() {
        jclass cls = env->FindClass(kActivity);
        jmethodID id = env->GetStaticMethodID(cls, "lastArgument", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(cls, id));
        expectNoException();
        std::u16string out(static_cast<std::size_t>(env->GetStringLength(s)), u'\0');
        env->GetStringRegion(s, 0, static_cast<jsize>(out.size()),
                             reinterpret_cast<jchar*>(out.data()));
        env->DeleteLocalRef(s);
        env->DeleteLocalRef(cls);
        return out;
    }
    void setJavaConnected(bool connected) {
        jclass cls = env->FindClass(kConnectivity);
        jmethodID id = env->GetStaticMethodID(cls, "setConnected", "(Z)V");
        env->CallStaticVoidMethod(cls, id, connected ? JNI_TRUE : JNI_FALSE);
        expectNoException();
        env->DeleteLocalRef(cls);
    }

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

TEST_F(JniHostTest, PresentMethodsAreCalledWithTheirArgument) {
    JniHost host(vm);
    for (const char* method : {"hideAd", "showAd", "SaveImageAndroidJNI", "ShareImageJNI"}) {
        SCOPED_TRACE(method);
        const int before = javaCallCount(method);
        EXPECT_TRUE(host.callStaticVoid(kActivity, method, "()V"));
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(javaCallCount(method), before + 1);
    }
    // Beyond ASCII and beyond the basic plane, where plain and modified UTF-8 differ.
    const char* url = "https://play.example/store/apps/developer?id=Quillorn&n=ünï🎀";
    EXPECT_TRUE(host.callStaticVoidString(kActivity, "showMoreApps", "(Ljava/lang/String;)V", url));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(javaLastArgument(), u"https://play.example/store/apps/developer?id=Quillorn&n=ünï🎀");
    // Bytes that are not UTF-8 arrive as replacement characters, not as a crash.
    EXPECT_TRUE(
        host.callStaticVoidString(kActivity, "showMoreApps", "(Ljava/lang/String;)V", "a\xff\xc3"));
    EXPECT_EQ(javaLastArgument(), u"a\uFFFD\uFFFD");
}

TEST_F(JniHostTest, ArgumentsOfEveryKindReachJavaAndTheAnswerComesBack) {
    JniHost host(vm);
    constexpr const char* kSignature = "(ILjava/lang/String;ZF)I";
    EXPECT_TRUE(host.hasStatic(kActivity, "takesEveryKind", kSignature));
    EXPECT_FALSE(host.hasStatic(kActivity, "takesEveryKind", "(ILjava/lang/String;Z)I"));
    const eng::HostArg args[] = {std::int32_t{4}, std::string_view("ab\xc3\xa9"), true, 0.75f};
    const std::optional<eng::HostValue> answer =
        host.callStatic(kActivity, "takesEveryKind", kSignature, args);
    EXPECT_FALSE(env->ExceptionCheck());
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(*answer));
    EXPECT_EQ(std::get<std::int32_t>(*answer), 4000 + 300 + 10 + 3);
    EXPECT_EQ(javaLastArgument(), u"ab\u00e9");
    // Arguments of other kinds than the signature's never reach Java.
    const eng::HostArg swapped[] = {std::string_view("ab"), std::int32_t{4}, true, 0.75f};
    EXPECT_FALSE(host.callStatic(kActivity, "takesEveryKind", kSignature, swapped).has_value());
    EXPECT_EQ(javaCallCount("takesEveryKind"), 1);
}

TEST_F(JniHostTest, FailedLookUpsAreSkippedWithNoPendingException) {
    JniHost host(vm);
    struct Case {
        const char* what;
        const char* cls;
        const char* method;
        const char* signature;
    };
    const Case cases[] = {
        {"missing class", "com/quillorn/lunavale/NoSuchActivity", "hideAd", "()V"},
        {"missing method", kActivity, "noSuchMethod", "()V"},
        {"wrong signature", kActivity, "hideAd", "(I)V"},
        {"instance-style name", kActivity, "<init>", "()V"},
        {"dotted class name", "com.quillorn.lunavale.AppActivity", "hideAd", "()V"},
        {"empty names", "", "", "()V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(host.callStaticVoid(c.cls, c.method, c.signature));
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_FALSE(host.callStaticBool(c.cls, c.method, "()Z").has_value());
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // A present method through a call of another shape is refused before reaching Java.
    EXPECT_FALSE(host.callStaticVoid(kActivity, "showMoreApps", "(Ljava/lang/String;)V"));
    EXPECT_FALSE(host.callStaticBool(kActivity, "hideAd", "()V").has_value());
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JniHostTest, AJavaExceptionInsideTheMethodIsClearedToo) {
    JniHost host(vm);
    EXPECT_TRUE(host.callStaticVoid(kActivity, "throwsInside", "()V"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(javaCallCount("throwsInside"), 1);
}

TEST_F(JniHostTest, ConnectivityIsAskedAndReadsOfflineWhenItCannotBe) {
    JniHost host(vm);
    setJavaConnected(true);
    EXPECT_EQ(host.callStaticBool(kConnectivity, "isConnected", "()Z"), true);
    setJavaConnected(false);
    EXPECT_EQ(host.callStaticBool(kConnectivity, "isConnected", "()Z"), false);
    EXPECT_EQ(host.callStaticBool("com/quillorn/lunavale/NoConnectivity", "isConnected", "()Z"),
              std::nullopt);
    EXPECT_EQ(host.callStaticBool(kConnectivity, "isOnline", "()Z"), std::nullopt);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JniHostTest, JavaCallingTheNativeCallbacksReachesTheHandlers) {
    int rewards = 0, messages = 0;
    NativeCallbacks::setHandler("myCppFunction", [&] { ++rewards; });
    NativeCallbacks::setHandler("myInternetMessage", [&] { ++messages; });
    JniHost host(vm);
    EXPECT_TRUE(host.callStaticVoid(kActivity, "load_V_Interstital_Ad", "()V"));
    EXPECT_TRUE(host.callStaticVoid(kActivity, "loadAdmob", "()V"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(messages, 1);
    // Loading the library went through its JNI_OnLoad, which remembered the VM.
    EXPECT_EQ(JniHost::loadedVm(), vm);

    // With no handler the callback does nothing, and Java carries on.
    NativeCallbacks::clear();
    EXPECT_TRUE(host.callStaticVoid(kActivity, "load_V_Interstital_Ad", "()V"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(rewards, 1);
}

// The test host has none of the sound's methods: one line says so, the look-ups themselves are
// quiet, and nothing is left pending.
TEST_F(JniHostTest, AHostWithoutTheSoundsMethodsIsOneLineAndSilence) {
    JniHost host(vm);
    test::LogLines log;
    eng::HostAudio audio(host, kActivity);
    EXPECT_TRUE(audio.silent());
    ASSERT_EQ(log.lines().size(), 1u) << log.lines().front();
    EXPECT_NE(log.lines()[0].find("playEffect(ILjava/lang/String;ZFFF)V"), std::string::npos);
    audio.playBackgroundMusic("salon_game_bg3.mp3", true);
    (void)audio.playEffect("button.mp3");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(env->ExceptionCheck());
}

// A thread the VM has never seen is attached for the call and detached afterwards.
TEST_F(JniHostTest, CallsWorkFromThreadsTheVmDoesNotKnow) {
    JniHost host(vm);
    const int before = javaCallCount("showAd");
    bool called = false, detachedAfter = false;
    std::thread worker([&] {
        called = host.callStaticVoid(kActivity, "showAd", "()V");
        void* e = nullptr;
        detachedAfter = vm->GetEnv(&e, JNI_VERSION_1_6) == JNI_EDETACHED;
    });
    worker.join();
    EXPECT_TRUE(called);
    EXPECT_TRUE(detachedAfter);
    EXPECT_EQ(javaCallCount("showAd"), before + 1);
}

}  // namespace
