#include "game/autoplay/Autopilot.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameConstants.h"
#include "game/core/PlatformController.h"
#include "game/powerups/AbstractGameHelper.h"

namespace game {
using namespace engine;

namespace {

PlatformController* ActiveBoard(Scene& scene) {
    if (GameObject* o = scene.FindWithTag("Platform"))
        if (auto* p = o->GetComponent<PlatformController>()) return p;
    for (const auto& o : scene.objects())
        if (o->activeInHierarchy())
            if (auto* p = o->GetComponent<PlatformController>()) return p;
    return nullptr;
}

glm::vec2 ClampLength(glm::vec2 v, float max) {
    float l = glm::length(v);
    return l > max ? v * (max / l) : v;
}

}  // namespace

Autopilot::Autopilot() {
    Input::SetGyroscopePresent(true);
    Input::SetGyroRate(glm::vec3(0.0f));
}

void Autopilot::BeforeFrame() {
    Input::SetGyroscopePresent(true);
    Scene* scene = SceneManager::Active();
    if (wholeGames_) PlayScreens(scene, Time::unscaledDeltaTime);
    Input::SetGyroRate(RateFor(scene, Time::deltaTime));
}

void Autopilot::SetSkill(float skill, std::uint64_t seed) {
    skill_ = std::isfinite(skill) ? std::clamp(skill, 0.0f, 1.0f) : 1.0f;
    hand_ = Rng(seed ^ 0x9e3779b97f4a7c15ull);
    gainError_ = 0.0f;
    leanError_ = glm::vec2(0.0f);
    seen_.clear();
}

void Autopilot::SeeLate(glm::vec3& offset, glm::vec3& velocity, float frameTime) {
    const float delay = (1.0f - skill_) * tuning.maxReactionDelay;
    if (std::isfinite(frameTime) && frameTime > 0.0f) clock_ += frameTime;
    seen_.push_back({clock_, offset, velocity});
    if (seen_.size() > 600) seen_.pop_front();  // frames of no time (a stalled clock) do not pile up
    // Keep the newest sight at least `delay` old, and everything after it.
    while (seen_.size() > 1 && seen_[1].at <= clock_ - delay) seen_.pop_front();
    offset = seen_.front().offset;
    velocity = seen_.front().velocity;
}

void Autopilot::WanderErrors(float frameTime) {
    if (!std::isfinite(frameTime) || frameTime <= 0.0f) return;
    // Each error drifts towards a new random aim, so it changes smoothly over about
    // tuning.errorWanderSeconds rather than jittering every frame.
    const float unskill = 1.0f - skill_;
    const float wander = std::max(tuning.errorWanderSeconds, 1e-3f);
    const float pull = std::min(1.0f, frameTime / wander);
    const float kick = std::sqrt(3.0f * std::min(1.0f, 2.0f * frameTime / wander));
    gainError_ += -pull * gainError_ + kick * unskill * tuning.maxGainError * hand_.Range(-1.0f, 1.0f);
    gainError_ = std::clamp(gainError_, -unskill * tuning.maxGainError, unskill * tuning.maxGainError);
    for (int i = 0; i < 2; ++i) {
        leanError_[i] += -pull * leanError_[i] + kick * unskill * tuning.maxLeanError * hand_.Range(-1.0f, 1.0f);
        leanError_[i] = std::clamp(leanError_[i], -unskill * tuning.maxLeanError, unskill * tuning.maxLeanError);
    }
}

void Autopilot::PlayWholeGames(std::uint64_t seed) {
    wholeGames_ = true;
    lives_ = Rng(seed);
    stage_ = Stage::None;
}

Autopilot::Stage Autopilot::StageOf(Scene* scene) {
    if (!scene) return Stage::None;
    if (scene->name() == GameConstants::GAME_OVER_SCENE) return Stage::GameOver;
    if (scene->name() != GameConstants::GAME_SCENE) return Stage::Other;
    if (scene->Find("ContinueGamePanel")) return Stage::Continue;
    if (scene->Find("GamePanel")) return Time::timeScale == 0.0f ? Stage::Paused : Stage::Play;
    if (scene->Find("MainMenuPanel")) return Stage::Menu;
    return Stage::Other;
}

void Autopilot::NewLife() {
    lettingGo_ = false;
    const float lo = player.minLifeSeconds, hi = player.maxLifeSeconds;
    if (lo <= 0.0f && hi <= 0.0f) {
        lifeLeft_ = -1.0f;
        return;
    }
    lifeLeft_ = hi > lo ? lives_.Range(lo, hi) : std::max(lo, hi);
}

void Autopilot::Press(glm::vec2 pixels) {
    Input::SetPointer(true, pixels);
    releaseNext_ = true;
}

void Autopilot::Tap(Scene& scene, const std::string& name) {
    if (Input::GetMouseButton(0)) return;  // another finger is down: a tap now would not be one
    for (const auto& o : scene.objects()) {
        if (o->name != name || !o->activeInHierarchy() || o->IsDestroyed()) continue;
        auto* rect = o->GetComponent<RectTransform>();
        auto* button = o->GetComponent<Button>();
        if (!rect || !button || !button->interactable) continue;
        Press(rect->ScreenRect().center());
        tapped_ = true;
        return;
    }
}

void Autopilot::PlayScreens(Scene* scene, float realFrameTime) {
    // Last frame's press or tap ends: the finger goes up where it went down.
    if (releaseNext_) {
        Input::SetPointer(false, Input::mousePosition());
        releaseNext_ = false;
    }
    const Stage now = StageOf(scene);
    if (now != stage_) {
        if (now == Stage::Play && stage_ != Stage::Paused) NewLife();
        if (now != Stage::Play && now != Stage::Paused) lettingGo_ = false;
        if (now == Stage::Continue) continueNow_ = player.continueShare >= 1.0f || lives_.Value() < player.continueShare;
        stage_ = now;
        stageTime_ = 0.0f;
        tapped_ = false;
    } else if (std::isfinite(realFrameTime) && realFrameTime > 0.0f) {
        stageTime_ += realFrameTime;
    }
    if (!scene || (tapped_ && now != Stage::Play)) return;  // one tap a screen
    switch (now) {
        case Stage::Menu:
            if (stageTime_ >= player.menuSeconds) Tap(*scene, "TapToPlayButton");
            break;
        case Stage::Paused:
            if (stageTime_ >= player.resumeSeconds) Tap(*scene, "PauseButton");
            break;
        case Stage::Continue:
            // The continue is offered once a game; the second fall ends it.
            if (stageTime_ >= player.panelSeconds)
                Tap(*scene, continueNow_ && scene->Find("ContinueButton") ? "ContinueButton" : "FinishButton");
            break;
        case Stage::GameOver:
            if (stageTime_ >= player.panelSeconds) Tap(*scene, "ReplayButton");
            break;
        case Stage::Play: {
            if (lifeLeft_ >= 0.0f && !lettingGo_ && std::isfinite(realFrameTime) && realFrameTime > 0.0f) {
                lifeLeft_ -= realFrameTime;
                lettingGo_ = lifeLeft_ <= 0.0f;
            }
            if (releaseNext_ || Input::GetMouseButton(0)) break;
            // A press anywhere collects the power-ups on their way; one of them near enough is
            // worth it.
            for (const auto& o : scene->objects()) {
                if (!o->activeInHierarchy() || o->IsDestroyed()) continue;
                auto* helper = o->GetComponent<AbstractGameHelper>();
                if (!helper || helper->IsHelperActive() || o->transform().position().z > player.collectDepth) continue;
                Press(player.pressAt * glm::vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)));
                break;
            }
            break;
        }
        case Stage::None:
        case Stage::Other:
            break;
    }
}

glm::vec3 Autopilot::RateFor(Scene* scene, float frameTime) {
    PlatformController* board = scene ? ActiveBoard(*scene) : nullptr;
    GameObject* ball = scene ? scene->Find("Ball") : nullptr;
    if (!board || !ball || board->isPaused) {
        integral_ = glm::vec3(0.0f);  // between games: start the next one afresh
        hasLast_ = false;
        seen_.clear();
        return glm::vec3(0.0f);
    }
    // The life is over: the board turns over steadily until the ball rolls off.
    if (wholeGames_ && lettingGo_) return {0.0f, 0.0f, tuning.maxStepDegrees};
    const Transform& bt = board->transform();
    glm::vec3 offset = ball->transform().position() - bt.position();
    if (offset.y < -0.5f) return glm::vec3(0.0f);  // below the board: nothing left to save
    auto* body = ball->GetComponent<Rigidbody>();
    glm::vec3 velocity = body ? body->velocity() : glm::vec3(0.0f);
    if (skill_ < 1.0f) {
        SeeLate(offset, velocity, frameTime);
        WanderErrors(frameTime);
    }

    glm::quat q = bt.rotation();
    glm::vec3 up = q * glm::vec3(0, 1, 0);
    // A ball in the air is not steered by the board; a steep or fast-turning board only throws
    // it when it lands (by about (1 + bounce) x landing speed x lean), so then the board moves
    // gently and leans the less the harder the ball will land.
    const float vn = glm::dot(velocity, up);
    if (!hasLast_) {
        flying_ = true;  // dropped in at the start of play
        rebound_ = 0.0f;
        quietFrames_ = 0;
    } else if (lastNormalSpeed_ < -0.3f && vn > lastNormalSpeed_ + 0.8f) {
        rebound_ = std::max(vn, 0.0f);  // it has just bounced
        flying_ = rebound_ > tuning.airborneSpeed;
    }
    quietFrames_ = std::abs(vn) < tuning.airborneSpeed ? quietFrames_ + 1 : 0;
    if (quietFrames_ >= 8) flying_ = false;  // rolling (a bounce's top passes quicker)
    lastNormalSpeed_ = vn;
    hasLast_ = true;
    const bool airborne = flying_ || std::abs(vn) > tuning.airborneSpeed;
    const float landing = flying_ ? std::max(std::abs(vn), rebound_) : std::abs(vn);
    const float airTilt = std::min(tuning.maxAirTilt, tuning.airKick / std::max(landing, 1.0f));

    glm::vec2 off{offset.x, offset.z}, vel{velocity.x, velocity.z};
    if (!board->TurnsAboutX()) off.y = vel.y = 0.0f;  // this board only tilts left and right
    if (std::isfinite(frameTime) && frameTime > 0.0f) {
        integral_.x = std::clamp(integral_.x + off.x * frameTime, -tuning.integralLimit, tuning.integralLimit);
        integral_.z = std::clamp(integral_.z + off.y * frameTime, -tuning.integralLimit, tuning.integralLimit);
    }
    glm::vec2 lasting{integral_.x, integral_.z};

    // The board's up direction should lean towards the centre (the ball rolls the way it leans).
    glm::vec2 lean = ClampLength(-(tuning.kp * off + tuning.kd * vel + tuning.ki * lasting) * (1.0f + gainError_) +
                                     leanError_ * glm::vec2(1.0f, board->TurnsAboutX() ? 1.0f : 0.0f),
                                 airborne ? airTilt : tuning.maxTilt);
    glm::vec3 wanted{lean.x, std::sqrt(std::max(0.0f, 1.0f - glm::dot(lean, lean))), lean.y};

    // The turn from the current up to the wanted one, in the board's own axes, in degrees.
    glm::vec3 axis = glm::cross(up, wanted);
    float s = glm::length(axis);
    if (s < 1e-7f) return glm::vec3(0.0f);
    glm::vec3 turn = glm::inverse(q) * (axis * (glm::degrees(std::asin(std::min(s, 1.0f))) / s));
    const float gain = airborne ? tuning.stepGain * tuning.airborneGain : tuning.stepGain;
    float ax = std::clamp(gain * turn.x, -tuning.maxStepDegrees, tuning.maxStepDegrees);
    float az = std::clamp(gain * turn.z, -tuning.maxStepDegrees, tuning.maxStepDegrees);
    // A board that tilts both ways turns by (x / 1.5, 0, z) per step; a 2D one about z only, by the z rate.
    if (board->TurnsAboutX()) return {ax * 1.5f, 0.0f, az};
    return {0.0f, 0.0f, az};
}

}  // namespace game
