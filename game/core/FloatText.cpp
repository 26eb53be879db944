#include "game/core/FloatText.h"

#include <charconv>
#include <cmath>

namespace game {

std::string FloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0";  // also -0: the sign of a zero means nothing to a reader
    char buf[32];
    // General format with seven significant digits: fixed notation for exponents -5..6, else
    // scientific; trailing zeros dropped. to_chars ignores the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    std::string s(buf, res.ptr);
    if (auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
    return s;
}

}  // namespace game
