#pragma once
// Display names: 1 to 20 characters of printable UTF-8 after trimming white space at both ends.
#include <optional>
#include <string>

namespace boards {

// The trimmed name, or nothing (with the reason in `why`) when it is not a fit display name.
std::optional<std::string> CleanDisplayName(const std::string& raw, std::string* why = nullptr);

}  // namespace boards
