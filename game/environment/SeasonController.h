#pragma once
// The background picture of the chosen set: a random first picture, then the next one of the
// set at every thousand points of the running game; the season pictures bring their weather
// (rain in autumn, snow in winter).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class SeasonController : public engine::Component {
public:
    using Pictures = std::vector<std::shared_ptr<engine::Texture>>;

    // Set in the scene.
    engine::Image* background = nullptr;
    Pictures seasonsBackgrounds;   // spring, summer, autumn, winter
    Pictures spaceBackgrounds;
    Pictures paradiseBackgrounds;
    Pictures ancientBackgrounds;
    engine::ParticleSystem* rain = nullptr;
    engine::ParticleSystem* snow = nullptr;
    engine::GameObjectRef scoringSystem;  // carries ScoringSystem

    Pictures backgrounds;                 // the chosen set's list
    std::int32_t originalRandomIndex = 0;
    std::int32_t currentRandomIndex = 0;
    std::int32_t indexTracker = 0;
    std::optional<engine::Rng> random;    // made on the first frame

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void ActivateBackgroundWithIndex(std::int32_t index);
    static void SetWeather(engine::ParticleSystem* emitter, bool on);
};

}  // namespace game
