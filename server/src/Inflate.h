#pragma once
// Request bodies sent with "Content-Encoding: gzip", inflated with a cap on the output, so a
// small body that would inflate to gigabytes is refused after `maxOut` bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace boards {

// The inflated bytes of one gzip stream; nothing, with the reason in `why`, when `in` is not
// gzip, is truncated, has bytes after its end, or inflates to more than `maxOut`.
std::optional<std::string> Gunzip(std::string_view in, std::size_t maxOut, std::string* why);

}  // namespace boards
