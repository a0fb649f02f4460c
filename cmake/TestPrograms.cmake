# How the test programs (every target of tests/) compile, after their own CMakeLists.
#
# Unity builds (MAKEOVER_UNITY_TESTS, on in every preset): each test program compiles its files
# a batch at a time, one translation unit per batch, so GoogleTest's and the engine's headers
# are parsed once per batch rather than once per file; parsing is most of a test file's compile
# time. The engine, the game, the executable and the library compile file by file as before.
#
# The files of a batch share one anonymous namespace. A file that defines a helper under the
# same name as another file of its program, or a type at namespace scope whose name the other
# files' local tables use (-Wshadow), compiles on its own: listed here, relative to tests/.
# A new clash shows as a redefinition or a shadowing warning inside a Unity/unity_N_cxx.cxx.
set(MAKEOVER_UNITY_ALONE
  engine/actions/TimingTest.cpp          # delay(), as LifecycleTest.cpp
  engine/base/LoadedLibraryTest.cpp      # struct Case at namespace scope
  engine/render/DoublingTest.cpp         # struct Case at namespace scope
  engine/scene/FrameSinkTest.cpp         # struct Case at namespace scope
  engine/render/RendererGoldenTest.cpp   # solidImage(), as RenderTargetTest.cpp
  engine/render/RendererReuseTest.cpp    # a local struct Sprite (others: using eng::Sprite)
  game/dressup/DressupOutfitTest.cpp     # endsWith(), as DressupLayoutTest.cpp
  game/runner/SessionRecorderTest.cpp    # readFile(), as ScenarioRunnerTest.cpp
  game/spa/SpaCleansingTest.cpp          # kTall, as the other spa tests
  game/spa/SpaEyesTest.cpp               # expectAt(), as SpaCleansingTest.cpp
)

# MAKEOVER_TEST_COMPILE_OPTIONS: options for the test programs only, after the build's own. The
# asan preset compiles them at -O0: the engine, the game and the executable they test keep the
# preset's -O1, and the sanitizers check the tests' own code at either level.
set(test_dir ${CMAKE_SOURCE_DIR}/tests)
if(MAKEOVER_UNITY_TESTS)
  list(TRANSFORM MAKEOVER_UNITY_ALONE PREPEND ${test_dir}/)
  set_source_files_properties(${MAKEOVER_UNITY_ALONE} DIRECTORY ${test_dir}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
get_property(test_targets DIRECTORY ${test_dir} PROPERTY BUILDSYSTEM_TARGETS)
foreach(target ${test_targets})
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|OBJECT_LIBRARY|STATIC_LIBRARY)$")
    continue()
  endif()
  if(MAKEOVER_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    # g++ takes the files a batch includes for headers, and then warns that a test derives from
    # a fixture in the anonymous namespace, which is only true of a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(MAKEOVER_TEST_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE ${MAKEOVER_TEST_COMPILE_OPTIONS})
  endif()
endforeach()
