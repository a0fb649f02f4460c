# The asset tests fall back to the source tree's assets/ when MAKEOVER_ASSETS is not set (when
# the test binary is run by hand rather than through ctest).
target_compile_definitions(game_assets_tests PRIVATE
  MAKEOVER_ASSETS_SOURCE_DIR="${CMAKE_SOURCE_DIR}/assets")

# Regenerating the whole set takes about 20 s and needs the generator's tools, so the
# byte-for-byte comparison with the committed files is opt-in.
option(MAKEOVER_ASSET_CHECK "Run tools/generate-assets --check as a test" OFF)
if(MAKEOVER_ASSET_CHECK)
  add_test(NAME AssetGenerator.CommittedFilesMatchTheGenerator
           COMMAND ${CMAKE_SOURCE_DIR}/tools/generate-assets --check)
endif()
