# The store's crash test needs a writer program to kill, and the audio test its sound files.
add_executable(store_crash_writer ${CMAKE_CURRENT_LIST_DIR}/helpers/StoreCrashWriter.cpp)
target_include_directories(store_crash_writer PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(store_crash_writer PRIVATE engine)
makeover_warnings(store_crash_writer)

makeover_runnable(store_crash_writer store_crash_writer_exe)
if(TARGET engine_services_tests)
  add_dependencies(engine_services_tests store_crash_writer)
  target_compile_definitions(engine_services_tests PRIVATE
    STORE_CRASH_WRITER="${store_crash_writer_exe}"
    SERVICES_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
endif()

# The file crash test's writer: the game's own files, written as the game writes them.
add_executable(file_crash_writer ${CMAKE_CURRENT_LIST_DIR}/helpers/FileCrashWriter.cpp)
target_include_directories(file_crash_writer PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(file_crash_writer PRIVATE engine)
makeover_warnings(file_crash_writer)
makeover_runnable(file_crash_writer file_crash_writer_exe)
if(TARGET engine_services_tests)
  add_dependencies(engine_services_tests file_crash_writer)
  target_compile_definitions(engine_services_tests PRIVATE
    FILE_CRASH_WRITER="${file_crash_writer_exe}")
endif()
