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
