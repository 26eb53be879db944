/*
 * Translates between layer names, indices and mask bits through one table of 32 names, where an
 * empty string marks an unnamed layer. Define keeps names unique, so a lookup has a single answer.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {
namespace {

constexpr int kFirstUserLayer = 8;

std::array<std::string, LayerMask::kLayerCount> Defaults() {
    std::array<std::string, LayerMask::kLayerCount> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "Fog";
    return n;
}

// Built on first use, so it is ready even for calls made during static initialisation.
std::array<std::string, LayerMask::kLayerCount>& Names() {
    static std::array<std::string, LayerMask::kLayerCount> names = Defaults();
    return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Without this, an empty name would match the first unnamed slot, layer 3.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < kLayerCount; ++i)
        if (names[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Names()[layer];
}

// "Default" and "UI" give 1 | 32 = 33. The unsigned 1u keeps the shift to bit 31 well defined.
std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (std::string_view n : names)
        if (int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
    return mask;
}

bool LayerMask::Define(int layer, std::string_view name) {
    if (layer < kFirstUserLayer || layer >= kLayerCount || name.empty()) return false;
    int existing = NameToLayer(name);
    // Giving a layer the name it already has passes and changes nothing.
    if (existing >= 0 && existing != layer) return false;
    Names()[layer] = std::string(name);
    return true;
}

void LayerMask::ResetToDefaults() { Names() = Defaults(); }

}  // namespace engine
