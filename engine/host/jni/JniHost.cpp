// JniHost: thread attachment, class and method look-up with exception clearing, the three call
// shapes and UTF-8 to Java string conversion. Method IDs are looked up on every call: the
// calls are rare (button presses, screen changes) and a fresh look-up keeps "a failed look-up
// does nothing" exact even if the host's classes change under us.
#include "engine/host/jni/JniHost.hpp"

#include <mutex>
#include <vector>

#include "engine/base/Log.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "host";

// Process-wide state, written by rememberVm and read by loadedVm and findClass, each time under
// the mutex. The loader and loadClass are set together, so a non-null loader is enough to know
// that both can be used.
struct Remembered {
    std::mutex mutex;
    JavaVM* vm = nullptr;
    jobject loader = nullptr;  // global reference
    jmethodID loadClass = nullptr;
};

// A function-local static is built on the first call, and the language makes that first call
// thread-safe, so no start-up order has to be arranged.
Remembered& remembered() {
    static Remembered r;
    return r;
}

// True when an exception was pending (it is cleared).
bool clearPending(JNIEnv* env) {
    // JNI allows only a handful of calls while an exception is pending, so this has to run after a
    // call that can throw and before the next ordinary one.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

void logLookupFailure(std::string_view what, std::string_view cls, std::string_view method,
                      std::string_view signature) {
    // A string_view need not end in a NUL, so each part is printed with an explicit length.
    logf(kTag, "%.*s %.*s.%.*s%.*s", static_cast<int>(what.size()), what.data(),
         static_cast<int>(cls.size()), cls.data(), static_cast<int>(method.size()), method.data(),
         static_cast<int>(signature.size()), signature.data());
}

// JNI takes names as C strings and would stop at the first NUL: "a/B\0x" would quietly look up
// "a/B". Target refuses such names instead.
bool hasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Decodes one UTF-8 sequence at `i`; malformed input yields U+FFFD and skips one byte.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // i + extra is the index of the last byte the sequence needs. A three-byte lead at index 4 of
    // a six-byte text needs index 6, which is past the end, so the text was cut short.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the number of continuation bytes and rejects overlong forms: C0 80
    // decodes to 0, below the 0x80 a two-byte sequence must reach. Surrogates are rejected because
    // a lone one is no character.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Gives the calling thread a JNIEnv for the length of one call.
class Scope {
public:
    // Leaves env() null when there is no VM, when the VM refuses the JNI version or when attaching
    // fails. Callers go on with the null and Target turns it into "not found".
    explicit Scope(JavaVM* vm) : m_vm(vm) {
        if (!vm) return;
        void* env = nullptr;
        const jint rc = vm->GetEnv(&env, JNI_VERSION_1_6);
        if (rc == JNI_OK) {
            // The thread was already attached, so m_attached stays false and the destructor leaves
            // it attached. Detaching it would pull the environment from under the code that
            // attached it.
            m_env = static_cast<JNIEnv*>(env);
        } else if (rc == JNI_EDETACHED) {
#ifdef __ANDROID__
            // Android's jni.h declares this parameter as JNIEnv**, the JDK's as void**, hence the
            // two branches.
            if (vm->AttachCurrentThread(&m_env, nullptr) == JNI_OK) m_attached = true;
#else
            if (vm->AttachCurrentThread(&env, nullptr) == JNI_OK) {
                m_env = static_cast<JNIEnv*>(env);
                m_attached = true;
            }
#endif
        }
        if (!m_env) logLine(kTag, "no JNI environment for this thread");
    }
    ~Scope() {
        // Detaching frees the thread's local references and ends the use of its JNIEnv, so
        // whatever holds either must be destroyed before the Scope.
        if (m_attached) m_vm->DetachCurrentThread();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    [[nodiscard]] JNIEnv* env() const { return m_env; }

private:
    JavaVM* m_vm;
    JNIEnv* m_env = nullptr;
    bool m_attached = false;
};

// Tries FindClass first and the remembered loader second. The result is a local reference that the
// caller must delete, or null, and no exception is left pending either way.
jclass findClass(JNIEnv* env, const std::string& className) {
    jclass cls = env->FindClass(className.c_str());
    if (!clearPending(env) && cls) return cls;

    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    if (!r.loader) return nullptr;
    std::string dotted = className;
    // ClassLoader.loadClass takes binary names with dots where FindClass takes slashes: "a/b/Main"
    // becomes "a.b.Main".
    for (char& c : dotted)
        if (c == '/') c = '.';
    jstring name = JniHost::newString(env, dotted);
    if (!name) return nullptr;
    jobject found = env->CallObjectMethod(r.loader, r.loadClass, name);
    // DeleteLocalRef is one of the calls JNI permits with an exception pending, so the name can be
    // freed before loadClass's outcome is checked.
    env->DeleteLocalRef(name);
    if (clearPending(env)) return nullptr;
    return static_cast<jclass>(found);
}

jmethodID findMethod(JNIEnv* env, jclass cls, const std::string& method,
                     const std::string& signature) {
    // Besides failing with NoSuchMethodError, this look-up initialises the class, so an exception
    // from a static initialiser can surface here too.
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (clearPending(env)) return nullptr;
    return id;
}

// A class and one of its static methods, found for one call; owns the class reference.
class Target {
public:
    // Checks run from cheap to costly: shape, class, then method. Each failure returns with
    // m_method still null, which is what found() tests. The views are only used during
    // construction.
    Target(JNIEnv* env, std::string_view className, std::string_view method,
           std::string_view signature, std::span<const HostArg> args, bool quiet = false)
        : m_env(env) {
        const auto fail = [&](std::string_view what) {
            if (!quiet) logLookupFailure(what, className, method, signature);
        };
        if (!env) return;
        // Arguments travel as jvalues, a union without a type tag, so they have to agree with the
        // signature before the call: Java would otherwise read the wrong member.
        const std::optional<HostBridge::Shape> shape = HostBridge::shapeOf(signature);
        // FindClass wants a '/' path; a dotted or empty name would only earn a VM warning.
        if (!shape || !HostBridge::fits(*shape, args) || className.empty() || method.empty() ||
            className.find('.') != std::string_view::npos || hasNul(className) || hasNul(method)) {
            fail("no call shape for");
            return;
        }
        // The copies into std::string supply the terminating NUL that the JNI look-ups need.
        m_cls = findClass(env, std::string(className));
        if (!m_cls) {
            fail("no class for");
            return;
        }
        m_method = findMethod(env, m_cls, std::string(method), std::string(signature));
        if (!m_method) {
            fail("no static method");
            return;
        }
        // callStatic picks the CallStatic...MethodA variant by this kind, so it has to come from
        // the same signature the method was found with.
        m_result = shape->result;
    }
    ~Target() {
        if (m_cls) m_env->DeleteLocalRef(m_cls);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    [[nodiscard]] bool found() const { return m_method != nullptr; }
    [[nodiscard]] JNIEnv* env() const { return m_env; }
    [[nodiscard]] jclass cls() const { return m_cls; }
    [[nodiscard]] jmethodID method() const { return m_method; }
    [[nodiscard]] HostBridge::Kind result() const { return m_result; }

private:
    JNIEnv* m_env;
    jclass m_cls = nullptr;
    jmethodID m_method = nullptr;
    HostBridge::Kind m_result = HostBridge::Kind::Void;
};

// The jvalues of one call; owns the strings it made.
class Arguments {
public:
    // Fills one jvalue per argument, in order. Strings become local references that live until
    // this object is destroyed, so it must outlast the call.
    Arguments(JNIEnv* env, std::span<const HostArg> args) : m_env(env) {
        m_values.reserve(args.size());
        for (const HostArg& arg : args) {
            jvalue v{};
            if (const auto* b = std::get_if<bool>(&arg)) {
                v.z = *b ? JNI_TRUE : JNI_FALSE;
            } else if (const auto* i = std::get_if<std::int32_t>(&arg)) {
                v.i = *i;
            } else if (const auto* f = std::get_if<float>(&arg)) {
                v.f = *f;
            } else {
                v.l = JniHost::newString(env, std::get<std::string_view>(arg));
                // A string that could not be made is only noted here. callStatic asks complete()
                // and gives up before the Java method would see an unintended null.
                if (!v.l) m_complete = false;
                m_strings.push_back(v.l);
            }
            m_values.push_back(v);
        }
    }
    ~Arguments() {
        // Local references are otherwise freed only when native code returns to Java or the thread
        // detaches. On an attached thread that stays in native code they would pile up with each
        // call.
        for (jobject s : m_strings)
            if (s) m_env->DeleteLocalRef(s);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    [[nodiscard]] bool complete() const { return m_complete; }
    [[nodiscard]] const jvalue* values() const { return m_values.data(); }

private:
    JNIEnv* m_env;
    std::vector<jvalue> m_values;
    std::vector<jobject> m_strings;
    bool m_complete = true;
};

}  // namespace

JniHost::JniHost(JavaVM* vm) : m_vm(vm) {}

JavaVM* JniHost::loadedVm() {
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    return r.vm;
}

// The VM is stored on each call, the loader only once: with a loader already held, anchorClass is
// not looked at and any non-null env gives true. A null env still stores the VM but returns false.
bool JniHost::rememberVm(JavaVM* vm, JNIEnv* env, std::string_view anchorClass) {
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    r.vm = vm;
    if (!env || r.loader) return env != nullptr;
    const std::string name(anchorClass);
    jclass anchor = env->FindClass(name.c_str());
    if (clearPending(env) || !anchor) {
        logf(kTag, "activity class %s not found when the library was loaded", name.c_str());
        return false;
    }
    jclass classClass = env->FindClass("java/lang/Class");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID getLoader =
        classClass ? env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;")
                   : nullptr;
    jmethodID loadClass = loaderClass ? env->GetMethodID(loaderClass, "loadClass",
                                                         "(Ljava/lang/String;)Ljava/lang/Class;")
                                      : nullptr;
    jobject loader = getLoader ? env->CallObjectMethod(anchor, getLoader) : nullptr;
    if (!clearPending(env) && loader && loadClass) {
        // The local reference is valid only on this thread and until control returns to Java. A
        // global one lets findClass use the loader later from other threads.
        r.loader = env->NewGlobalRef(loader);
        r.loadClass = loadClass;
    }
    for (jobject local : {static_cast<jobject>(anchor), static_cast<jobject>(classClass),
                          static_cast<jobject>(loaderClass), loader})
        if (local) env->DeleteLocalRef(local);
    return true;
}

jstring JniHost::newString(JNIEnv* env, std::string_view text) {
    // NewStringUTF wants modified UTF-8 and rejects (or, on some VMs, aborts on) plain UTF-8
    // outside the basic plane; going through UTF-16 takes any input.
    std::vector<jchar> units;
    // UTF-16 never needs more units than the UTF-8 had bytes: one to three bytes give one unit,
    // four give two, and a bad byte gives one. The reserve therefore covers the whole loop.
    units.reserve(text.size());
    // decodeUtf8 moves i forward by at least one byte even on bad input, so the loop ends.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = decodeUtf8(text, i);
        if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair. U+1F600 less 0x10000 is 0xF600: its
            // upper bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
            units.push_back(static_cast<jchar>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(cp));
        }
    }
    // NewString takes a length, so a U+0000 inside the text is kept rather than ending the string.
    jstring s = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (clearPending(env)) return nullptr;
    return s;
}

// An empty optional means the Java method was not called. A default HostValue means it was called
// and either returned void or threw.
std::optional<HostValue> JniHost::callStatic(std::string_view className, std::string_view method,
                                             std::string_view signature,
                                             std::span<const HostArg> args) {
    // Declared first so that it is destroyed last: Target and Arguments delete their local
    // references through the env that the Scope may detach.
    Scope scope(m_vm);
    Target t(scope.env(), className, method, signature, args);
    if (!t.found()) return std::nullopt;
    JNIEnv* env = t.env();
    const Arguments values(env, args);
    if (!values.complete()) return std::nullopt;
    HostValue answer;
    switch (t.result()) {
        case Kind::Bool:
            answer =
                env->CallStaticBooleanMethodA(t.cls(), t.method(), values.values()) == JNI_TRUE;
            break;
        case Kind::Int:
            answer = static_cast<std::int32_t>(
                env->CallStaticIntMethodA(t.cls(), t.method(), values.values()));
            break;
        default:
            env->CallStaticVoidMethodA(t.cls(), t.method(), values.values());
            break;
    }
    // After a throwing call the returned value means nothing, so answer is dropped in favour of a
    // default one.
    if (clearPending(env)) {
        logLookupFailure("an exception in", className, method, signature);
        return HostValue{};
    }
    return answer;
}

bool JniHost::hasStatic(std::string_view className, std::string_view method,
                        std::string_view signature) {
    Scope scope(m_vm);
    const std::optional<Shape> shape = shapeOf(signature);
    if (!shape) return false;
    // Arguments of the right kinds, for the look-up only.
    std::vector<HostArg> args;
    // Target checks arguments against the signature before looking anything up, so a probe needs
    // placeholders of matching kinds. Their values are never sent to Java.
    for (const Kind kind : shape->args) {
        switch (kind) {
            case Kind::Bool:
                args.emplace_back(false);
                break;
            case Kind::Int:
                args.emplace_back(std::int32_t{0});
                break;
            case Kind::Float:
                args.emplace_back(0.f);
                break;
            default:
                args.emplace_back(std::string_view());
                break;
        }
    }
    // The last argument silences the failure log, since "not there" is an ordinary answer to this
    // question. The temporary Target frees its class reference before the Scope ends.
    return Target(scope.env(), className, method, signature, args, true).found();
}

void JniHost::refuseShape(std::string_view className, std::string_view method,
                          std::string_view signature) {
    logLookupFailure("no call shape for", className, method, signature);
}

}  // namespace eng
