# The JNI host test: Java stand-ins for the activity and the connectivity class, generated at
# the package paths of AppActivityClassName and ConnectivityClassName (so the activity's native
# methods bind to the library's exports and the game's look-ups find them), compiled with the
# JDK's javac, and a test program that starts a JVM.
if(MAKEOVER_HAVE_JNI AND TARGET engine_jni AND Java_JAVAC_EXECUTABLE)
  set(host_java_dir ${CMAKE_CURRENT_BINARY_DIR}/engine/host/java)
  set(host_classes ${CMAKE_CURRENT_BINARY_DIR}/engine/host/classes)
  set(host_java_sources)
  foreach(host_setting AppActivityClassName ConnectivityClassName)
    string(REGEX MATCH "^(.*)/([^/]+)$" host_match "${${host_setting}}")
    if(NOT host_match)
      message(FATAL_ERROR "${host_setting} needs a package: ${${host_setting}}")
    endif()
    set(host_package_path ${CMAKE_MATCH_1})
    set(host_class ${CMAKE_MATCH_2})
    string(REPLACE "/" "." host_package "${host_package_path}")
    if(host_setting STREQUAL "AppActivityClassName")
      set(HOST_PACKAGE ${host_package})
      set(HOST_CLASS ${host_class})
      set(host_template AppActivity.java.in)
    else()
      set(CONNECTIVITY_PACKAGE ${host_package})
      set(CONNECTIVITY_CLASS ${host_class})
      set(host_template Connectivity.java.in)
    endif()
    set(host_java ${host_java_dir}/${host_package_path}/${host_class}.java)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/java/${host_template} ${host_java} @ONLY)
    list(APPEND host_java_sources ${host_java})
  endforeach()

  add_custom_command(
    OUTPUT ${host_classes}/compiled.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${host_classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -d ${host_classes} ${host_java_sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${host_classes}/compiled.stamp
    DEPENDS ${host_java_sources}
    COMMENT "Compiling the Java test host")
  add_custom_target(engine_host_java DEPENDS ${host_classes}/compiled.stamp)

  add_executable(engine_host_jni_tests ${CMAKE_CURRENT_LIST_DIR}/jni/JniHostTest.cpp)
  # Exported symbols: the JVM looks the test's own native callbacks up by name.
  target_link_libraries(engine_host_jni_tests PRIVATE
    engine_jni JNI::JVM test_support GTest::gtest_main)
  get_filename_component(host_jvm_dir ${JAVA_JVM_LIBRARY} DIRECTORY)
  set_target_properties(engine_host_jni_tests PROPERTIES
    ENABLE_EXPORTS ON BUILD_RPATH ${host_jvm_dir})
  target_compile_definitions(engine_host_jni_tests PRIVATE
    MAKEOVER_TEST_CLASSPATH="${host_classes}" MAKEOVER_JNI_PREFIX=${MAKEOVER_JNI_PREFIX})
  add_dependencies(engine_host_jni_tests engine_host_java)
  makeover_warnings(engine_host_jni_tests)
  gtest_discover_tests(engine_host_jni_tests DISCOVERY_TIMEOUT 60)
elseif(CMAKE_CROSSCOMPILING)
  add_test(NAME JniHostTest.skipped
           COMMAND sh -c "echo 'skipped: no Java VM of the target machine to run under the emulator'; exit 77")
  set_tests_properties(JniHostTest.skipped PROPERTIES SKIP_RETURN_CODE 77)
endif()
