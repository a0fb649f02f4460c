# Every third-party library, found once and gathered into the interface target makeover_deps.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
# Whole-buffer inflate for the PNG fast path (8-bit RGB and RGBA): about twice zlib's speed.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# ISA-L's deflate for the PNG saves' bands (levels 0 to 3): about five times zlib's speed.
# Optional: Debian's arm64 package cannot be installed beside the amd64 one, so the arm64
# cross build deflates its bands with zlib.
pkg_check_modules(LIBISAL IMPORTED_TARGET libisal)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(RapidJSON REQUIRED)
find_package(pugixml REQUIRED)
find_package(Threads REQUIRED)

# libcurl: its header only. engine/services/CurlLibrary loads it with dlopen when the first
# HTTP request is sent, so that the thirty libraries it brings (TLS, Kerberos, LDAP, SSH) are not
# mapped at every start of the executable (a headless run stays offline unless it is given a
# feed on this machine). 7.85 is the first with CURLOPT_PROTOCOLS_STR.
pkg_check_modules(CURL REQUIRED libcurl>=7.85)
find_path(MAKEOVER_CURL_INCLUDE_DIR curl/curl.h HINTS ${CURL_INCLUDEDIR} ${CURL_INCLUDE_DIRS}
          REQUIRED)

add_library(makeover_deps INTERFACE)
target_link_libraries(makeover_deps INTERFACE
  PkgConfig::PIXMAN PkgConfig::TURBOJPEG PkgConfig::LIBDEFLATE
  PNG::PNG JPEG::JPEG ZLIB::ZLIB SQLite::SQLite3
  pugixml::pugixml Threads::Threads ${CMAKE_DL_LIBS})
# libtiff: its header only, as libcurl. engine/particles/TiffLibrary loads it when the first TIFF
# is decoded (only particle descriptions embed TIFF, and the game's own embed none), so that it
# and what it brings (JBIG, LERC, WebP, zstd, LZMA) are not mapped at every start.
target_include_directories(makeover_deps SYSTEM INTERFACE
  ${RAPIDJSON_INCLUDE_DIRS} ${MAKEOVER_CURL_INCLUDE_DIR}
  $<TARGET_PROPERTY:TIFF::TIFF,INTERFACE_INCLUDE_DIRECTORIES>)
if(LIBISAL_FOUND)
  target_link_libraries(makeover_deps INTERFACE PkgConfig::LIBISAL)
  target_compile_definitions(makeover_deps INTERFACE MAKEOVER_HAS_ISAL=1)
endif()

# The window and its sound: only the desktop window runtime and its audio engine use SDL; the
# phone's library never does. Their headers only: engine/services/SdlLibrary loads SDL2 and
# SDL2_mixer with dlopen (the loader is makeover_deps' ${CMAKE_DL_LIBS}) when the window or its
# sound opens, so that the sixty libraries they bring are not mapped at every start of the
# executable (headless runs never use them). 2.6 is the first SDL2_mixer whose Mix_PlayChannel
# and Mix_LoadWAV are functions, not macros.
add_library(makeover_window_deps INTERFACE)
if(MAKEOVER_WINDOW)
  pkg_check_modules(SDL2_MIXER REQUIRED SDL2_mixer>=2.6)
  find_package(SDL2 REQUIRED)
  find_path(MAKEOVER_SDL_MIXER_INCLUDE_DIR SDL_mixer.h HINTS ${SDL2_MIXER_INCLUDEDIR}
            PATH_SUFFIXES SDL2 REQUIRED)
  target_include_directories(makeover_window_deps SYSTEM INTERFACE
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES> ${MAKEOVER_SDL_MIXER_INCLUDE_DIR})
endif()

# The JDK's JNI, for the real host bridge and its test. Debian's default JDK path; no globbing.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-amd64)
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(JNI COMPONENTS JVM)
  set(MAKEOVER_HAVE_JNI ${JNI_FOUND})
  if(JNI_FOUND)
    find_package(Java COMPONENTS Development)
  endif()
else()
  # A cross build takes only jni.h from the build machine's JDK (its jni_md.h is the same for
  # every 64-bit Linux): the library needs the header, and the VM is the phone's. The JNI
  # host test would need a VM of the target's kind running under the emulator: not built.
  find_path(MAKEOVER_JNI_INCLUDE_DIR jni.h PATHS $ENV{JAVA_HOME}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(MAKEOVER_JNI_INCLUDE_DIR AND NOT TARGET JNI::JNI)
    add_library(JNI::JNI INTERFACE IMPORTED)
    set_target_properties(JNI::JNI PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
      "${MAKEOVER_JNI_INCLUDE_DIR};${MAKEOVER_JNI_INCLUDE_DIR}/linux")
  endif()
  set(MAKEOVER_HAVE_JNI OFF)
  # A VM of the target's kind, where Debian's (openjdk-17-jre-headless:arm64) is installed, runs
  # the Java host test under the emulator; its classes are compiled by the build machine's javac.
  find_program(MAKEOVER_TARGET_JAVA java PATHS /usr/lib/jvm/java-17-openjdk-arm64/bin
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_program(Java_JAVAC_EXECUTABLE javac PATHS $ENV{JAVA_HOME}/bin
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
