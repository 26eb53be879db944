#pragma once
// Earthquake: once the in-game panel is shown, shakes the platform for EARTHQUAKE_TIME seconds
// with a rumble that plays from 13 s into its clip and fades out over the last second. The
// shake's completion call, "FinishEarthquake", ends it.
#include "engine/tween/Tween.h"
#include "game/weather/Phenomenon.h"

namespace game {

class EarthQuake : public LoudPhenomenon {
public:
    EarthQuake() : LoudPhenomenon("EarthQuake") {}

    static constexpr float EARTHQUAKE_TIME = 7.0f;
    static constexpr float SOUND_FADEOUT_TIME = 1.0f;
    static constexpr float SOUND_START = 13.0f;  // seconds into the clip
    static constexpr glm::vec3 SHAKE_AMOUNT{0.4f, 0.2f, 0.0f};

    engine::GameObjectRef platform;
    float time = 0.0f;
    bool isShaking = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void SetPlatform(engine::GameObjectRef p) override { platform = std::move(p); }
    void Deactivate() override { FinishEarthquake(); }

    void MakeEarthQuake();
    void FinishEarthquake();

private:
    engine::TweenHandle shake_;
    bool fadeStarted_ = false;
    bool finished_ = false;
};

}  // namespace game
