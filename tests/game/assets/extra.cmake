# The asset tests fall back to the source tree's assets/ when MAKEOVER_ASSETS is not set (when
# the test binary is run by hand rather than through ctest).
target_compile_definitions(game_assets_tests PRIVATE
  MAKEOVER_ASSETS_SOURCE_DIR="${CMAKE_SOURCE_DIR}/assets")
