#pragma once
// What the weather looks like beyond what each phenomenon changes in play: the fog bank fading
// in and out, the view trembling in an earthquake and a thunderstorm, and streaks blowing across
// the scene in a hurricane. They only draw: they read the running phenomena and never touch the
// ball, the board, the wind or any random generator (their motion is a function of game time),
// so a game plays the same with or without them.
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/SceneComponents.h"

namespace engine {
class RectTransform;
class Texture;
}  // namespace engine

namespace game {

class PhenomenonCreator;

// The phenomenon running now, from the creator on `creator` (null when none runs).
engine::GameObject* RunningPhenomenon(const engine::GameObjectRef& creator);

// On the fog bank's first sheet: while a fog runs, the sheets' alpha rises over FADE seconds at
// its start and falls over FADE seconds before its end, instead of cutting in and out.
class FogBankController : public engine::Component {
public:
    engine::GameObjectRef creator;  // carries PhenomenonCreator
    static constexpr float FADE = 0.3f;

    std::vector<engine::Ref<engine::SpriteRenderer>> sheets;
    std::vector<float> sheetAlpha;  // each sheet's alpha at full fog

    // The share of full fog `time` seconds into a fog lasting `length` seconds (0 to 1).
    static float Envelope(float time, float length);

    void Update() override;
};

// On the main camera: while an earthquake or a lightning storm runs, the camera and the
// backgrounds tremble a little (the lightning harder), easing in and out.
class ViewShakeController : public engine::Component {
public:
    engine::GameObjectRef creator;  // carries PhenomenonCreator
    static constexpr float QUAKE_STRENGTH = 0.6f;
    static constexpr float LIGHTNING_STRENGTH = 1.0f;
    static constexpr float CAMERA_AMOUNT = 0.09f;     // world units at strength 1
    static constexpr float ROLL_DEGREES = 0.35f;      // at strength 1
    static constexpr float BACKGROUND_PIXELS = 7.0f;  // canvas units at strength 1

    std::vector<engine::Ref<engine::RectTransform>> backgrounds;  // full-screen pictures to move with the view

    // The trembling offset at game time `t` (x, y in -1..1 and a roll in -1..1): a sum of
    // sines at unrelated rates, so it never settles into a visible rhythm.
    static glm::vec3 Tremble(double t);
    float strength() const { return strength_; }

    void Start() override;
    void Update() override;

private:
    void Place(float s);
    glm::vec3 restPosition_{0.0f};
    glm::quat restRotation_{1, 0, 0, 0};
    float strength_ = 0.0f;
    double t_ = 0.0;
    bool moved_ = false;
};

// Streaks of blown rain and debris racing across the scene in the wind's direction while a
// hurricane blows, fading in and out with it.
class HurricaneStreaksController : public engine::Component {
public:
    engine::GameObjectRef creator;  // carries PhenomenonCreator
    static constexpr int COUNT = 24;
    static constexpr float SPAN = 20.0f;  // world units the streaks cross, centred on the board

    std::vector<engine::Ref<engine::SpriteRenderer>> streaks;
    engine::GameObjectRef ball;  // carries the WindController whose direction they follow

    // A soft streak, bright at its head and fading along its tail.
    static std::shared_ptr<engine::Texture> StreakTexture();

    void Update() override;

private:
    float presence_ = 0.0f;
    float direction_ = 1.0f;  // +1 blowing to the right, -1 to the left
    double t_ = 0.0;
};

}  // namespace game
