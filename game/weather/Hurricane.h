#pragma once
// Hurricane: once the in-game panel is shown, the ball's wind switches to its hurricane
// strengths for TIME_LIMIT seconds, the wind label turns red and the storm plays from 11 s into
// its clip, fading out over the last second. The rain and snow emitters it holds are driven
// hard while it lasts and calmed again at the end.
#include "engine/render/ParticleSystem.h"
#include "game/weather/Phenomenon.h"

namespace game {

class Hurricane : public LoudPhenomenon {
public:
    Hurricane() : LoudPhenomenon("Hurricane") {}

    static constexpr float TIME_LIMIT = 5.0f;
    static constexpr float SOUND_FADEOUT_TIME = 1.0f;
    static constexpr float SOUND_START = 11.0f;  // seconds into the clip
    static constexpr glm::vec4 STORM_COLOR{1, 0, 0, 1};
    static constexpr glm::vec4 CALM_COLOR{1, 1, 1, 1};

    engine::GameObjectRef ball;           // named "Ball", carries the WindController
    engine::GameObjectRef windScoreText;  // tagged "Wind", carries the wind's label
    // Set by the template (scene configuration); absent ones are left alone.
    engine::Ref<engine::ParticleSystem> snow;
    engine::Ref<engine::ParticleSystem> rain;
    bool hasCountingStarted = false;
    float timeCounter = 0.0f;

    void Start() override;
    void Update() override;

    void SetPlatform(engine::GameObjectRef) override {}
    void Deactivate() override { FinishHurricane(); }

    void MakeHurricane();
    void FinishHurricane();
    void SetSnowInHurricane();
    void StopSnowInHurricane();
    void SetRainInHurricane();
    void StopRainInHurricane();

private:
    void SetWindColor(glm::vec4 color);
    bool fadeStarted_ = false;
    bool finished_ = false;
};

}  // namespace game
