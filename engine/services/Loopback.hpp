// Whether a host name is this machine, as a URL parser hands it over: "localhost", 127.x.y.z in
// dotted decimal (libcurl and the browser normalise other IPv4 spellings to that) or "[::1]",
// in any case. Both HTTP clients (libcurl's and the page's fetch) check addresses with it.
#pragma once

#include <string_view>

namespace eng {

[[nodiscard]] bool isLoopbackHost(std::string_view host);

}  // namespace eng
