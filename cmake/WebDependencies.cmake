# The browser build's libraries (cmake/toolchains/emscripten.cmake): Debian's sources built for
# WebAssembly by scripts/web-deps into MAKEOVER_WEB_DEPS, once (a configure that finds them
# built only checks their stamps). No libcurl (HTTP is the page's fetch), no ISA-L (zlib
# deflates the saves' bands), no threads, no JNI, no SDL; libtiff is its header, as on the
# desktop (the decoder loads the library, which a page has none of: such a TIFF is refused
# with a log line).
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/web-deps ${MAKEOVER_WEB_DEPS}
                RESULT_VARIABLE web_deps_result)
if(NOT web_deps_result EQUAL 0)
  message(FATAL_ERROR "scripts/web-deps could not build the browser's libraries")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
set(ZLIB_ROOT ${MAKEOVER_WEB_DEPS})
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED CONFIG)

add_library(makeover_deps INTERFACE)
target_link_libraries(makeover_deps INTERFACE
  PkgConfig::PIXMAN PkgConfig::TURBOJPEG PkgConfig::LIBDEFLATE
  PNG::PNG JPEG::JPEG ZLIB::ZLIB SQLite::SQLite3 pugixml::pugixml)
target_include_directories(makeover_deps SYSTEM INTERFACE ${MAKEOVER_WEB_DEPS}/include)
add_library(makeover_window_deps INTERFACE)
set(MAKEOVER_HAVE_JNI OFF)
