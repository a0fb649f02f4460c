# One place for the warning flags of our own targets (third-party headers are system headers
# and stay quiet). -Wnull-dereference is left out: at -O2 g++ 12 reports it inside libstdc++'s
# own stream headers.
function(makeover_warnings target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Wunused -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
  if(MAKEOVER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
