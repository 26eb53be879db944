#pragma once
// The stored values as the store keeps them in memory: a sorted map of typed values, each with
// a flag saying it changed since it was last handed on.
#include <map>
#include <string>
#include <variant>

namespace engine::prefs {

using Value = std::variant<int, float, std::string>;

struct Entry {
    Value value;
    bool dirty = false;
};

using Map = std::map<std::string, Entry, std::less<>>;
using Node = Map::value_type;

}  // namespace engine::prefs
