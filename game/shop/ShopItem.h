#pragma once
// One entry of a shop panel: the two pictures its button shows, the look's material path (what
// the panel stores when the player chooses it, and what identifies the chosen entry) and a
// description for the panel's (switched-off) description label.
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Texture.h"

namespace game {

class ShopItem {
public:
    ShopItem(std::shared_ptr<engine::Texture> unlocked, std::shared_ptr<engine::Texture> chosen,
             std::string material)
        : unlockedItemSprite(std::move(unlocked)), chosenItemSprite(std::move(chosen)), materialName(std::move(material)) {}

    std::shared_ptr<engine::Texture> unlockedItemSprite;  // shown while the entry is not the chosen one
    std::shared_ptr<engine::Texture> chosenItemSprite;    // shown while it is
    std::optional<std::string> description;               // none until set
    std::string materialName;                             // named-resource path of the look's material
};

}  // namespace game
