/*
 * Compares a lower-cased copy of the host with two fixed names, then scans it for four dotted
 * groups of one to three digits.
 */
#include "engine/services/Loopback.hpp"

#include <cctype>
#include <string>

namespace eng {

bool isLoopbackHost(std::string_view host) {
    std::string lower(host);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost" || lower == "[::1]") return true;
    if (!lower.starts_with("127.")) return false;
    int dots = 0;
    int digits = 0;
    for (char c : lower) {
        if (c == '.') {
            if (digits == 0) return false;
            ++dots;
            digits = 0;
        } else if (c >= '0' && c <= '9' && ++digits <= 3) {
            continue;
        } else {
            return false;
        }
    }
    // No dot closes the last group, so "127.0.0." fails only here, with digits at 0.
    return dots == 3 && digits > 0;
}

}  // namespace eng
