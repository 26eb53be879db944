#pragma once
// The service's log: one line a message on stderr, with the UTC time. Tokens never go in it.
#include <string>

namespace boards {
void LogLine(const std::string& line);
void SetQuiet(bool quiet);  // only errors
void LogError(const std::string& line);
}  // namespace boards
