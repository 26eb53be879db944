#pragma once
// A file's "file:" address for SQLite with the given query (e.g. "mode=ro", "immutable=1"),
// the characters that would end the path escaped.
#include <cstdio>
#include <string>

namespace engine::prefs {

inline std::string UriFor(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

}  // namespace engine::prefs
