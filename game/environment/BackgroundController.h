#pragma once
// The level's colours: a four-colour gradient laid over the background picture and the
// progress bar's fill and background, recoloured whenever the level changes; the bar's value
// follows the progress towards the next level every frame.
#include <array>
#include <cstdint>
#include <memory>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class BackgroundController : public engine::Component {
public:
    using Colors = std::array<glm::vec4, 4>;  // bottom-left, bottom-right, top-left, top-right

    // Set in the scene.
    engine::Image* backgroundImage = nullptr;      // shows `texture`, stretched over the screen
    engine::GameObjectRef levelDeterminer;         // carries LevelDeterminer
    engine::Slider* slider = nullptr;              // the progress bar, 0 to 1
    engine::Image* sliderFillArea = nullptr;
    engine::Image* sliderBackgroundImage = nullptr;
    // How strongly the gradient covers the picture beneath it (1: the gradient alone).
    float gradientOpacity = 1.0f;

    std::shared_ptr<engine::Texture> texture;      // the 2 x 2 gradient
    std::int32_t currentLevel = 0;
    std::int32_t newLevel = 0;
    engine::Rng random;                            // seeded when the component is made

    void Awake() override;
    void Update() override;

    static glm::vec4 GetOppositeColor(glm::vec4 c) { return {1.0f - c.r, 1.0f - c.g, 1.0f - c.b, 1.0f}; }
    // The bar's track under a fill colour: a deep navy under a light fill, a pale one under a
    // dark fill, whichever stands out more (at least 3.9:1 in contrast for any fill).
    static glm::vec4 TrackColorFor(glm::vec4 fill);
    // WCAG contrast ratio of two opaque colours.
    static float Contrast(glm::vec4 a, glm::vec4 b);

private:
    Colors RetrieveColors();
    void SetColor(const Colors& colors);
    void FillFillArea(const Colors& colors);
    glm::vec4 BuildRandomColor();
    class LevelDeterminer* Determiner() const;
};

}  // namespace game
