# Every third-party library, found once and gathered into the interface target makeover_deps.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(RapidJSON REQUIRED)
find_package(pugixml REQUIRED)
find_package(SDL2 REQUIRED)
find_package(Threads REQUIRED)

add_library(makeover_deps INTERFACE)
target_link_libraries(makeover_deps INTERFACE
  PkgConfig::PIXMAN PkgConfig::TURBOJPEG PkgConfig::SDL2_MIXER
  PNG::PNG JPEG::JPEG TIFF::TIFF ZLIB::ZLIB SQLite::SQLite3 CURL::libcurl
  pugixml::pugixml SDL2::SDL2 Threads::Threads)
target_include_directories(makeover_deps SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})

# The JDK's JNI, for the real host bridge and its test. Debian's default JDK path; no globbing.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-amd64)
endif()
find_package(JNI COMPONENTS JVM)
set(MAKEOVER_HAVE_JNI ${JNI_FOUND})
if(JNI_FOUND)
  find_package(Java COMPONENTS Development)
endif()
