// The frame table of HostFrame.h as static native methods of the activity, for a host written
// in Java alone: start, step, compose into a direct ByteBuffer (which Bitmap.copyPixelsFromBuffer
// shows), touch, back, pause, resume and stop. Each is a thin wrapper of the table's function of
// that name and answers a MakeoverResult code; none throws. What Java can hand over that C
// cannot (a null or heap buffer, one too small or read-only, a null folder) is refused here,
// logged, with nothing written. docs/host.md lists the methods and their Java declarations.
#include <jni.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/base/Log.hpp"
#include "native/NativeGame.hpp"

#ifndef MAKEOVER_JNI_PREFIX
#error "MAKEOVER_JNI_PREFIX must be set by the build (from AppActivityClassName)"
#endif

#define MAKEOVER_FRAME_JOIN2(prefix, name) prefix##_##name
#define MAKEOVER_FRAME_JOIN(prefix, name) MAKEOVER_FRAME_JOIN2(prefix, name)
#define MAKEOVER_FRAME_NAME(name) MAKEOVER_FRAME_JOIN(MAKEOVER_JNI_PREFIX, name)

namespace {

constexpr std::string_view kTag = "native";

const MakeoverFrameApi& api() { return native::NativeGame::api(); }

// A Java string as UTF-8 (through UTF-16: GetStringUTFChars gives modified UTF-8); a lone
// surrogate becomes U+FFFD.
std::string utf8(JNIEnv* env, jstring s) {
    const jsize n = env->GetStringLength(s);
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// java.nio.ByteBuffer and Buffer.isReadOnly, looked up once (system classes never go away).
struct BufferClass {
    jclass byteBuffer = nullptr;  // global reference
    jmethodID isReadOnly = nullptr;
};

const BufferClass& bufferClass(JNIEnv* env) {
    static const BufferClass found = [env] {
        BufferClass c;
        jclass local = env->FindClass("java/nio/ByteBuffer");
        if (!local || env->ExceptionCheck()) {
            env->ExceptionClear();
            return c;
        }
        c.isReadOnly = env->GetMethodID(local, "isReadOnly", "()Z");
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            c.isReadOnly = nullptr;
        }
        c.byteBuffer = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        return c;
    }();
    return found;
}

// Why `buffer` cannot take `rows` rows of `stride` pixels, the last `width` long, or nullptr.
// Sizes the table checks itself (against the game's) are left to it.
const char* bufferProblem(JNIEnv* env, jobject buffer, jint width, jint height, jint stride,
                          void*& address) {
    if (!buffer) return "no buffer";
    const BufferClass& c = bufferClass(env);
    if (!c.byteBuffer || !c.isReadOnly) return "no ByteBuffer class";
    if (!env->IsInstanceOf(buffer, c.byteBuffer)) return "not a ByteBuffer";
    address = env->GetDirectBufferAddress(buffer);
    if (!address) return "a buffer on the Java heap, not a direct one";
    const jboolean readOnly = env->CallBooleanMethod(buffer, c.isReadOnly);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "a buffer that cannot say whether it is read-only";
    }
    if (readOnly) return "a read-only buffer";
    if (width <= 0 || height <= 0 || stride < width) return nullptr;  // the table says why
    const jlong capacity = env->GetDirectBufferCapacity(buffer);
    const auto needed = (static_cast<std::int64_t>(height - 1) * stride + width) * 4;
    if (capacity < needed) return "a buffer smaller than its rows";
    return nullptr;
}

// The table's functions without a result: the caller hears whether they reached the game.
jint reaching(void (*call)()) {
    const std::int32_t status = native::NativeGame::status();
    if (status == MAKEOVER_OK) call();
    return status;
}

}  // namespace

extern "C" {

// int nativeStart(String assetsDir, String dataDir, int width, int height, int seed,
//                 boolean loopbackOnly)
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativeStart)(JNIEnv* env, jclass /*cls*/,
                                                        jstring assetsDir, jstring dataDir,
                                                        jint width, jint height, jint seed,
                                                        jboolean loopbackOnly) {
    // The thread and a running game are the table's to judge; null folders are Java's own.
    const std::string assets = assetsDir ? utf8(env, assetsDir) : std::string();
    const std::string data = dataDir ? utf8(env, dataDir) : std::string();
    const MakeoverGameConfig config{assetsDir ? assets.c_str() : nullptr,
                                    dataDir ? data.c_str() : nullptr,
                                    width,
                                    height,
                                    static_cast<std::uint32_t>(seed),
                                    loopbackOnly ? 1 : 0};
    return api().start(&config);
}

// int nativeStep(double seconds)
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativeStep)(JNIEnv* /*env*/, jclass /*cls*/,
                                                       jdouble seconds) {
    return api().step(seconds);
}

// int nativeCompose(ByteBuffer pixels, int width, int height, int stride, int format)
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativeCompose)(JNIEnv* env, jclass /*cls*/,
                                                          jobject pixels, jint width, jint height,
                                                          jint stride, jint format) {
    // Another thread's call, or one without a game, touches nothing: not even the buffer.
    if (const std::int32_t status = native::NativeGame::status(); status != MAKEOVER_OK)
        return status;
    void* address = nullptr;
    if (const char* problem = bufferProblem(env, pixels, width, height, stride, address)) {
        eng::logf(kTag, "frame buffer refused: %s", problem);
        return MAKEOVER_BAD_ARGUMENT;
    }
    const MakeoverPixelBuffer target{address, width, height, stride, format};
    return api().compose(&target);
}

// int nativeTouch(int id, int phase, float x, float y)
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativeTouch)(JNIEnv* /*env*/, jclass /*cls*/, jint id,
                                                        jint phase, jfloat x, jfloat y) {
    if (const std::int32_t status = native::NativeGame::status(); status != MAKEOVER_OK)
        return status;
    // The table ignores these with a log line; Java hears why.
    if (phase < MAKEOVER_TOUCH_BEGAN || phase > MAKEOVER_TOUCH_CANCELLED || !std::isfinite(x) ||
        !std::isfinite(y)) {
        api().touch(phase, id, x, y);
        return MAKEOVER_BAD_ARGUMENT;
    }
    api().touch(phase, id, x, y);
    return MAKEOVER_OK;
}

// int nativeBack()
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativeBack)(JNIEnv* /*env*/, jclass /*cls*/) {
    return reaching(api().back);
}

// int nativePause()
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativePause)(JNIEnv* /*env*/, jclass /*cls*/) {
    return reaching(api().pause);
}

// int nativeResume()
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativeResume)(JNIEnv* /*env*/, jclass /*cls*/) {
    return reaching(api().resume);
}

// int nativeStop(): MAKEOVER_NOT_STARTED when there was no game to stop.
JNIEXPORT jint JNICALL MAKEOVER_FRAME_NAME(nativeStop)(JNIEnv* /*env*/, jclass /*cls*/) {
    return reaching(api().stop);
}

}  // extern "C"
