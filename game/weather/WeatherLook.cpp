/*
 * Turns the state of the running weather phenomenon into visuals: fog sheets, a trembling view and
 * wind streaks. Each controller's Update looks the phenomenon up afresh through the creator, tests
 * which kind it is and reads its public fields, without writing to it. The fog's alpha follows the
 * fog's own clock, while the shake and the streaks ease their own strength and so fade out after
 * the phenomenon is gone. The shake's Start must run before its Update, since every pose is built
 * from the rest pose saved there.
 */
#include "game/weather/WeatherLook.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "game/environment/WindController.h"
#include "game/weather/EarthQuake.h"
#include "game/weather/Fog.h"
#include "game/weather/Hurricane.h"
#include "game/weather/Lightning.h"
#include "game/weather/PhenomenonCreator.h"

namespace game {
using namespace engine;

namespace {

// Linear approach that stops exactly at the target, so callers can test for 0. At 4 per second and
// dt 0.02 a step is 0.08; with dt 0 the value holds.
float Ease(float from, float to, float perSecond, float dt) {
    const float step = perSecond * dt;
    return from < to ? std::min(to, from + step) : std::max(to, from - step);
}

// Floor rather than truncation keeps negative input in range: -0.25 gives 0.75. Spread needs this
// because its sine can be negative.
float Fract(float x) { return x - std::floor(x); }

// A fixed, evenly spread number in [0, 1) for streak i and purpose k (no generator involved).
float Spread(int i, int k) { return Fract(std::sin(float(i) * 12.9898f + float(k) * 78.233f) * 43758.547f); }

}  // namespace

// Null when the creator is missing, lacks its component or has nothing running.
GameObject* RunningPhenomenon(const GameObjectRef& creator) {
    auto* c = creator ? creator->GetComponent<PhenomenonCreator>() : nullptr;
    return c ? c->activePhenomenon.get() : nullptr;
}

float FogBankController::Envelope(float time, float length) {
    // The negated comparisons also turn NaN away.
    if (!(time >= 0.0f) || !(length > 0.0f)) return 0.0f;
    // Capping the fade at half the length lets a short run still reach 1 at its middle.
    const float fade = std::min(FADE, 0.5f * length);
    const float in = std::clamp(time / fade, 0.0f, 1.0f), out = std::clamp((length - time) / fade, 0.0f, 1.0f);
    const float e = std::min(in, out);
    // Smoothstep flattens both ends of the ramp: 0.25 becomes 0.156, 0.5 stays 0.5.
    return e * e * (3.0f - 2.0f * e);
}

void FogBankController::Update() {
    GameObject* running = RunningPhenomenon(creator);
    const Fog* fog = running ? running->GetComponent<Fog>() : nullptr;
    // The camera shows the sheets only while a fog runs; their alpha follows its time.
    const float e = fog ? Envelope(fog->time, Fog::FOG_TIME) : 0.0f;
    for (std::size_t i = 0; i < sheets.size() && i < sheetAlpha.size(); ++i)
        if (SpriteRenderer* s = sheets[i].get()) s->color.a = sheetAlpha[i] * e;
}

// Each axis mixes two sines whose weights add up to 1, so it stays within -1 to 1.
glm::vec3 ViewShakeController::Tremble(double t) {
    const auto w = [t](double a, double b) { return float(std::sin(t * a + b)); };
    return {0.6f * w(29.0, 0.0) + 0.4f * w(47.3, 1.3), 0.6f * w(33.7, 2.1) + 0.4f * w(53.9, 0.4),
            0.7f * w(21.1, 0.9) + 0.3f * w(41.7, 2.6)};
}

void ViewShakeController::Start() {
    restPosition_ = transform().position();
    restRotation_ = transform().rotation();
}

void ViewShakeController::Update() {
    GameObject* running = RunningPhenomenon(creator);
    float target = 0.0f;
    if (running) {
        if (const auto* l = running->GetComponent<Lightning>(); l && l->isLightning) target = LIGHTNING_STRENGTH;
        else if (const auto* q = running->GetComponent<EarthQuake>(); q && q->isShaking) target = QUAKE_STRENGTH;
    }
    const float dt = Time::deltaTime;  // still while paused
    strength_ = Ease(strength_, target, 4.0f, dt);
    if (strength_ <= 0.0f) {
        // One last placement at zero restores the rest pose; after that the transform is left
        // alone.
        if (moved_) Place(0.0f);
        return;
    }
    t_ += dt;
    Place(strength_);
}

void ViewShakeController::Place(float s) {
    moved_ = s > 0.0f;
    const glm::vec3 k = moved_ ? Tremble(t_) * s : glm::vec3(0.0f);
    // Offsets start from the rest pose, not the current one, so they can't add up to a drift.
    transform().SetPosition(restPosition_ + glm::vec3(k.x, k.y, 0.0f) * CAMERA_AMOUNT);
    transform().SetRotation(glm::angleAxis(glm::radians(k.z * ROLL_DEGREES), restRotation_ * glm::vec3(0, 0, 1)) *
                            restRotation_);
    // The pictures behind move with the view, a margin larger than the screen so no edge shows.
    const float margin = moved_ ? BACKGROUND_PIXELS * 2.0f : 0.0f;
    for (auto& b : backgrounds)
        if (RectTransform* rt = b.get()) {
            rt->position = glm::vec2(k.x, -k.y) * BACKGROUND_PIXELS;
            rt->size = glm::vec2(margin);
        }
}

std::shared_ptr<Texture> HurricaneStreaksController::StreakTexture() {
    static std::shared_ptr<Texture> streak = [] {
        const int w = 64, h = 8;
        std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float across = (y + 0.5f) / h * 2.0f - 1.0f, along = (x + 0.5f) / w;
                // Alpha falls off across the streak, grows with the square along it, and drops
                // over the last eighth to soften the head.
                const float a = std::exp(-across * across * 4.0f) * along * along * std::min(1.0f, (1.0f - along) * 8.0f);
                std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        return Texture::FromPixels(w, h, std::move(px));
    }();
    return streak;
}

void HurricaneStreaksController::Update() {
    GameObject* running = RunningPhenomenon(creator);
    const Hurricane* storm = running ? running->GetComponent<Hurricane>() : nullptr;
    const bool blowing = storm && storm->hasCountingStarted;
    if (blowing) {
        // In still air the last direction is kept, so the streaks don't flip.
        if (auto* wind = ball ? ball->GetComponent<WindController>() : nullptr; wind && wind->currentWindSize.x != 0.0f)
            direction_ = wind->currentWindSize.x > 0.0f ? 1.0f : -1.0f;
    }
    const float dt = Time::deltaTime;
    // A full fade takes 0.4 seconds either way.
    presence_ = Ease(presence_, blowing ? 1.0f : 0.0f, 2.5f, dt);
    const bool show = presence_ > 0.0f;
    if (show) t_ += dt;
    for (int i = 0; i < static_cast<int>(streaks.size()); ++i) {
        SpriteRenderer* s = streaks[std::size_t(i)].get();
        if (!s) continue;
        if (s->enabled != show) s->enabled = show;
        if (!show) continue;
        const float speed = 14.0f + 10.0f * Spread(i, 1);
        // Position is computed from the clock alone; passing 1 wraps the streak back to the upwind
        // end.
        const float along = Fract(Spread(i, 0) + float(t_) * speed / SPAN);
        const float x = direction_ * (along - 0.5f) * SPAN;
        const float y = -0.5f + 7.0f * Spread(i, 2) - 1.5f * along;
        const float z = -4.0f + 9.0f * Spread(i, 3);
        Transform& tr = s->transform();
        tr.SetPosition({x, y, z});
        const float length = 1.4f + 1.6f * Spread(i, 4);
        tr.SetLocalScale({length, 0.1f + 0.07f * Spread(i, 5), 1.0f});
        // The bright head leads, dipping a little as it goes.
        tr.SetLocalRotation(Transform::Euler({0.0f, 0.0f, direction_ > 0.0f ? 8.0f : 172.0f}));
        // Each streak fades at the edges of its run, so none pops in or out.
        const float edge = std::min(1.0f, std::min(along, 1.0f - along) * 6.0f);
        s->color.a = 0.7f * presence_ * edge;
    }
}

}  // namespace game
