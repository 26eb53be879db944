#pragma once
// The shop's looks in panel order: which material each look wears and the name of its two
// pictures. The pictures are rendered at build time from the same materials (assets/shop), so
// the button shows exactly what the ball or the platform will wear.
#include <array>
#include <string>

#include "game/core/GameConstants.h"

namespace game {

struct ShopLook {
    const char* picture;              // "ball_basketball": pictures shop/<picture> and shop/<picture>_chosen
    const std::string& materialName;  // the named-resource path the panel stores
    float facing;                     // ball pictures: the texture column (0..1) turned towards the viewer
};

inline const std::array<ShopLook, 12>& BallLooks() {
    static const std::array<ShopLook, 12> looks{{
        {"ball_grey", GameConstants::DEFAULT_BALL_MATERIAL, 0.30f},
        {"ball_blue", GameConstants::BLUE_BALL_MATERIAL, 0.30f},
        {"ball_yellow", GameConstants::YELLOW_BALL_MATERIAL, 0.30f},
        {"ball_black_white", GameConstants::BLACK_WHITE_BALL_MATERIAL, 0.32f},
        {"ball_billiard", GameConstants::BILLIARD_BALL_MATERIAL, 0.27f},
        {"ball_force_field", GameConstants::FORCE_FIELD_BALL_MATERIAL, 0.30f},
        {"ball_green", GameConstants::GREEN_BALL_MATERIAL, 0.30f},
        {"ball_second_billiard", GameConstants::NEW_BILLIARD_BALL_MATERIAL, 0.27f},
        {"ball_football", GameConstants::FOOTBALL_BALL_MATERIAL, 0.30f},
        {"ball_basketball", GameConstants::BASKETBALL_BALL_MATERIAL, 0.20f},
        {"ball_rainbow", GameConstants::RAINBOW_BALL_MATERIAL, 0.30f},
        {"ball_wooden", GameConstants::WOODEN_BALL_MATERIAL, 0.375f},
    }};
    return looks;
}

inline const std::array<ShopLook, 6>& PlatformLooks() {
    static const std::array<ShopLook, 6> looks{{
        {"platform_grey", GameConstants::DEFAULT_PLATFORM_MATERIAL, 0.0f},
        {"platform_red", GameConstants::RED_PLATFORM_MATERIAL, 0.0f},
        {"platform_stripe", GameConstants::STRIPED_PLATFORM_MATERIAL, 0.0f},
        {"platform_black_white", GameConstants::BLACK_WHITE_PLATFORM_MATERIAL, 0.0f},
        {"platform_pink_dots", GameConstants::PINK_DOTS_PLATFORM_MATERIAL, 0.0f},
        {"platform_colorful", GameConstants::COLORFUL_PLATFORM_MATERIAL, 0.0f},
    }};
    return looks;
}

// Sprite names for Resources::LoadSprite.
inline std::string ShopPictureName(const ShopLook& look) { return std::string("shop/") + look.picture; }
inline std::string ShopChosenPictureName(const ShopLook& look) { return ShopPictureName(look) + "_chosen"; }

}  // namespace game
