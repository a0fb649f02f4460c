# The native library's test: its ELF file read back, and a host program that only dlopens it
# (the probe includes no engine code, only the C header) against the scenario runner's grab.
if(TARGET makeover_native AND TARGET game_library_tests)
  add_executable(host_probe ${CMAKE_CURRENT_LIST_DIR}/probe/HostProbe.cpp)
  target_include_directories(host_probe PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(host_probe PRIVATE
    MAKEOVER_JNI_PREFIX_TEXT="${MAKEOVER_JNI_PREFIX}")
  target_link_libraries(host_probe PRIVATE ${CMAKE_DL_LIBS})
  makeover_warnings(host_probe)
  makeover_runnable(host_probe host_probe_exe)
  makeover_runnable(makeover library_makeover_exe)
  add_dependencies(game_library_tests host_probe makeover_native makeover)
  target_compile_definitions(game_library_tests PRIVATE
    NATIVE_LIBRARY="$<TARGET_FILE:makeover_native>"
    HOST_PROBE="${host_probe_exe}"
    MAKEOVER_EXE="${library_makeover_exe}"
    NATIVE_JNI_PREFIX="${MAKEOVER_JNI_PREFIX}"
    NATIVE_ASSETS="${CMAKE_SOURCE_DIR}/assets")
elseif(TARGET game_library_tests)
  # No jni.h, so no library: the suite says so.
  target_compile_definitions(game_library_tests PRIVATE MAKEOVER_NO_NATIVE_LIBRARY=1)
endif()

# The host written in Java alone (java/): the activity, the connectivity class and the host's
# main class generated at the package paths of AppActivityClassName and ConnectivityClassName,
# compiled with the JDK's javac, and a test program that plays them in a JVM of their own
# (ctest -L jvm). Under the sanitizers the JVM is started with their runtime preloaded; in a
# cross build the target's VM runs under the emulator.
set(jvm_java "")
if(MAKEOVER_HAVE_JNI AND Java_JAVA_EXECUTABLE)
  set(jvm_java ${Java_JAVA_EXECUTABLE})
elseif(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR AND MAKEOVER_TARGET_JAVA)
  set(jvm_java ${CMAKE_BINARY_DIR}/emulated/java)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" jvm_emulator)
  file(GENERATE OUTPUT ${jvm_java}
       CONTENT "#!/bin/sh\nexec \"${jvm_emulator}\" \"${MAKEOVER_TARGET_JAVA}\" \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endif()
if(TARGET makeover_native AND Java_JAVAC_EXECUTABLE AND jvm_java)
  set(jvm_java_dir ${CMAKE_CURRENT_BINARY_DIR}/game/library/java)
  set(jvm_classes ${CMAKE_CURRENT_BINARY_DIR}/game/library/classes)
  string(REGEX MATCH "^(.*)/([^/]+)$" jvm_match "${AppActivityClassName}")
  set(HOST_PACKAGE_PATH ${CMAKE_MATCH_1})
  set(HOST_CLASS ${CMAKE_MATCH_2})
  string(REPLACE "/" "." HOST_PACKAGE "${HOST_PACKAGE_PATH}")
  string(REGEX MATCH "^(.*)/([^/]+)$" jvm_match "${ConnectivityClassName}")
  set(CONNECTIVITY_PACKAGE_PATH ${CMAKE_MATCH_1})
  set(CONNECTIVITY_CLASS ${CMAKE_MATCH_2})
  string(REPLACE "/" "." CONNECTIVITY_PACKAGE "${CONNECTIVITY_PACKAGE_PATH}")
  set(jvm_sources
    ${jvm_java_dir}/${HOST_PACKAGE_PATH}/${HOST_CLASS}.java
    ${jvm_java_dir}/${HOST_PACKAGE_PATH}/MakeoverHost.java
    ${jvm_java_dir}/${CONNECTIVITY_PACKAGE_PATH}/${CONNECTIVITY_CLASS}.java)
  set(jvm_templates AppActivity MakeoverHost Connectivity)
  foreach(source template IN ZIP_LISTS jvm_sources jvm_templates)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/java/${template}.java.in jvm_text)
    # The activity's name in the host's code follows the build setting too.
    string(REPLACE "AppActivity." "${HOST_CLASS}." jvm_text "${jvm_text}")
    string(REPLACE "AppActivity::" "${HOST_CLASS}::" jvm_text "${jvm_text}")
    string(CONFIGURE "${jvm_text}" jvm_text @ONLY)
    file(GENERATE OUTPUT ${source} CONTENT "${jvm_text}")
  endforeach()
  add_custom_command(
    OUTPUT ${jvm_classes}/compiled.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${jvm_classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror -d ${jvm_classes}
            ${jvm_sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${jvm_classes}/compiled.stamp
    DEPENDS ${jvm_sources}
    COMMENT "Compiling the Java host of the native library")
  add_custom_target(game_library_java DEPENDS ${jvm_classes}/compiled.stamp)

  set(jvm_preload "")
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE jvm_preload OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  makeover_runnable(makeover jvm_makeover_exe)
  add_executable(game_jvm_tests ${CMAKE_CURRENT_LIST_DIR}/jvm/JavaHostTest.cpp)
  target_link_libraries(game_jvm_tests PRIVATE test_support GTest::gtest_main)
  add_dependencies(game_jvm_tests game_library_java makeover_native makeover)
  target_compile_definitions(game_jvm_tests PRIVATE
    JAVA_EXE="${jvm_java}"
    HOST_CLASSES="${jvm_classes}"
    HOST_MAIN="${HOST_PACKAGE}.MakeoverHost"
    JVM_PRELOAD="${jvm_preload}"
    NATIVE_LIBRARY="$<TARGET_FILE:makeover_native>"
    MAKEOVER_EXE="${jvm_makeover_exe}"
    NATIVE_ASSETS="${CMAKE_SOURCE_DIR}/assets"
    JAVA_HOST_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/java/makeover.scn")
  makeover_warnings(game_jvm_tests)
  gtest_discover_tests(game_jvm_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS jvm TIMEOUT 300)
elseif(TARGET makeover_native AND CMAKE_CROSSCOMPILING)
  add_test(NAME JavaHost.skipped
           COMMAND sh -c "echo 'skipped: no Java VM of the target machine (scripts/setup --arm64 installs one)'; exit 77")
  set_tests_properties(JavaHost.skipped PROPERTIES SKIP_RETURN_CODE 77 LABELS jvm)
endif()
