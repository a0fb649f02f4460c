# The loader's test writes its TIFF fixture with libtiff itself; the engine only loads it.
if(TARGET engine_particles_tests)
  target_link_libraries(engine_particles_tests PRIVATE TIFF::TIFF)
endif()
