# The browser build: WebAssembly with Debian's emscripten (`scripts/setup --web`), its C
# libraries built from Debian's sources into the build folder's deps/ by scripts/web-deps (run
# by cmake/Dependencies.cmake when configuring). Single-threaded; wasm SIMD for the compiler's
# own vectorising (the engine's pixel lanes stay the portable ones: VectorChoice.hpp).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The C libraries for the page, found there only, never the machine's own.
set(MAKEOVER_WEB_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "the C libraries built for the browser")
list(APPEND CMAKE_FIND_ROOT_PATH ${MAKEOVER_WEB_DEPS})
set(ENV{PKG_CONFIG_LIBDIR} ${MAKEOVER_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# emcc's optimiser runs acorn, Debian's node module; the node first on PATH may not be Debian's
# and then does not look in Debian's module folder. Every compile and link gets it.
set(MAKEOVER_EMCC_ENV env NODE_PATH=/usr/share/nodejs EM_FROZEN_CACHE=1)
set(CMAKE_C_COMPILER_LAUNCHER ${MAKEOVER_EMCC_ENV})
set(CMAKE_CXX_COMPILER_LAUNCHER ${MAKEOVER_EMCC_ENV})
set(CMAKE_C_LINKER_LAUNCHER ${MAKEOVER_EMCC_ENV})
set(CMAKE_CXX_LINKER_LAUNCHER ${MAKEOVER_EMCC_ENV})
set(ENV{NODE_PATH} /usr/share/nodejs)

set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128")
