#pragma once
// Named layers. Every object sits on one layer (0..31); a camera's culling mask has one bit per
// layer. The engine names its own layers ("Default" 0, "TransparentFX" 1, "Ignore Raycast" 2,
// "Water" 4, "UI" 5) and the game's "Fog" (8); the game may name more with Define.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;

    // The layer's index, or -1 when no layer has that exact name.
    static int NameToLayer(std::string_view name);
    // The layer's name, or "" for an unnamed or out-of-range index.
    static std::string LayerToName(int layer);
    // The mask with the bit of every named layer set; unknown names add nothing.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    template <typename... Names>
    static std::uint32_t GetMask(const Names&... names) {
        return GetMask({std::string_view(names)...});
    }

    // Names layer `layer` (8..31; the engine's own layers 0..7 are fixed). False, and nothing
    // changes, when the index is out of that range, the name is empty, or another layer already
    // has the name. Naming a layer again renames it.
    static bool Define(int layer, std::string_view name);
    // Forgets the game's names and puts back the built-in table (tests).
    static void ResetToDefaults();
};

}  // namespace engine
