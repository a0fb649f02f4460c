# The runner's tests exercise the executable's own sources (everything in apps/ but main.cpp,
# built once for both in makeover_app).
if(TARGET game_runner_tests)
  target_link_libraries(game_runner_tests PRIVATE makeover_app)
  target_compile_definitions(game_runner_tests PRIVATE
    MAKEOVER_SOURCE_ASSETS="${CMAKE_SOURCE_DIR}/assets")
endif()
# The executable's own bad-input table runs the built program.
if(TARGET game_runner_tests)
  add_dependencies(game_runner_tests makeover)
  makeover_runnable(makeover runner_exe)
  target_compile_definitions(game_runner_tests PRIVATE MAKEOVER_EXE="${runner_exe}")
endif()
