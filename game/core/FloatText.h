#pragma once
// The general decimal text of a single-precision number, as the game's labels and log lines show
// it: at most seven significant digits, no trailing zeros, '.' as the decimal point whatever the
// device's locale ("4.37", "12", "0", "-2.5", "1E+07", "1.5E-05"), "NaN" for not-a-number and
// "Infinity" / "-Infinity". A negative zero reads "0".
#include <string>

namespace game {

std::string FloatText(float value);

}  // namespace game
