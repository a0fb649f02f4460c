/* How a host shows the game's frames: it hands the library a pixel buffer (a phone's locked
 * window buffer, a window's streaming texture, a test's array) and asks for one frame composed
 * into it. Plain C, so that the host's own native glue can include it.
 *
 * The library exports no C symbol for this (only JNI entries): the host reaches the table below
 * through the activity's native method nativeFrameApi(), which returns its address as a jlong
 * and touches neither of its JNI arguments, so native glue may call it with null ones.
 *
 * Every function runs on the host's render thread, the one thread the game runs on: the thread
 * that started the game, until it stops it. A call from any other thread is refused before it
 * touches the game: MAKEOVER_WRONG_THREAD from the functions that return a result, nothing done
 * by the others (the game logs the first such call). */
#ifndef MAKEOVER_HOST_FRAME_H
#define MAKEOVER_HOST_FRAME_H

/* Plain C for the host's glue, so C++'s spellings do not apply.
 * NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using,modernize-redundant-void-arg) */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAKEOVER_FRAME_API_VERSION 1

/* Pixel formats, numbered as Android's window buffer formats. */
enum MakeoverPixelFormat {
    /* Bytes R, G, B, A in memory order, alpha premultiplied (WINDOW_FORMAT_RGBA_8888). */
    MAKEOVER_FORMAT_RGBA_8888 = 1,
    /* Bytes B, G, R, A in memory order, alpha premultiplied (HAL_PIXEL_FORMAT_BGRA_8888): the
     * engine's own pixels on a little-endian machine, copied as they are; what a desktop
     * window's surface takes without converting. */
    MAKEOVER_FORMAT_BGRA_8888 = 5
};

/* Results. */
enum MakeoverResult {
    MAKEOVER_OK = 0,
    MAKEOVER_BAD_ARGUMENT = 1, /* null or mis-sized buffer, unknown format, bad folders */
    MAKEOVER_NOT_STARTED = 2,  /* no game running (start failed or was never called) */
    MAKEOVER_ENDED = 3,        /* the game has ended (the player left it): stop the host */
    MAKEOVER_START_FAILED = 4, /* assets or data folder unusable (the reason is logged) */
    MAKEOVER_WRONG_THREAD = 5  /* called from another thread than the game's: nothing done */
};

/* A buffer of `height` rows of `width` pixels, row y at pixels + y * stride * 4 bytes. */
typedef struct MakeoverPixelBuffer {
    void* pixels;
    int32_t width;
    int32_t height;
    int32_t stride; /* in pixels, at least width, as ANativeWindow_Buffer gives it */
    int32_t format; /* a MakeoverPixelFormat */
} MakeoverPixelBuffer;

typedef struct MakeoverGameConfig {
    const char* assetsDir; /* the game's images, sounds and particle files */
    const char* dataDir;   /* the app's own writable folder: the store and saved pictures */
    int32_t width;         /* the game's frame in pixels; buffers must have this size */
    int32_t height;
    uint32_t seed;        /* the game's random numbers; 0 takes one from the clock */
    int32_t loopbackOnly; /* non-zero: HTTP never leaves this machine (tests) */
} MakeoverGameConfig;

/* Touch phases. Coordinates are buffer pixels, origin top-left. */
enum MakeoverTouchPhase {
    MAKEOVER_TOUCH_BEGAN = 0,
    MAKEOVER_TOUCH_MOVED = 1,
    MAKEOVER_TOUCH_ENDED = 2,
    MAKEOVER_TOUCH_CANCELLED = 3
};

typedef struct MakeoverFrameApi {
    int32_t version; /* MAKEOVER_FRAME_API_VERSION */
    /* Starts the game: its first scene enters on the first step. A second start without a stop
     * between is refused (MAKEOVER_BAD_ARGUMENT). */
    int32_t (*start)(const MakeoverGameConfig* config);
    /* Runs one frame of `seconds` (input, actions, timers, scene changes). */
    int32_t (*step)(double seconds);
    /* Composes the scene as it is now into `target`, which must have the game's size.
     * Nothing is written unless it returns MAKEOVER_OK. */
    int32_t (*compose)(const MakeoverPixelBuffer* target);
    /* Input for the next step. */
    void (*touch)(int32_t phase, int32_t id, float x, float y);
    void (*back)(void);
    /* The activity leaves or re-enters the foreground. */
    void (*pause)(void);
    void (*resume)(void);
    /* Ends the game and lets go of everything it holds; start may follow. */
    void (*stop)(void);
} MakeoverFrameApi;

#ifdef __cplusplus
}
#endif

/* NOLINTEND(modernize-deprecated-headers,modernize-use-using,modernize-redundant-void-arg) */

#endif /* MAKEOVER_HOST_FRAME_H */
