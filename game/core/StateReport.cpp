/*
 * Takes a snapshot of the active game as name and text pairs for the script player.
 * RegisterStateReport installs ReportState as the provider; each report then searches the scene
 * afresh, so no state is kept between calls and no object has to register itself.
 */
#include "game/core/StateReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/MenuGameController.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/LevelDeterminer.h"
#include "game/powerups/AbstractGameHelper.h"
#include "game/weather/Phenomenon.h"

namespace game {
using namespace engine;

namespace {

// The limit is half of the last printed digit: -0.0004 would print as "-0.000" and becomes 0 here.
float Clean(float v) { return std::abs(v) < 0.0005f ? 0.0f : v; }  // no "-0.000"

std::string Vec(glm::vec3 v) {
    char s[96];
    // snprintf cuts an oversized result to the buffer instead of writing past it.
    std::snprintf(s, sizeof s, "%.3f,%.3f,%.3f", Clean(v.x), Clean(v.y), Clean(v.z));
    return s;
}

// Takes its own copy because it sorts; sorted names keep the text independent of the order of
// objects in the scene.
std::string Joined(std::vector<std::string> names) {
    if (names.empty()) return "none";
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

}  // namespace

// Appends the same eight entries in the same order even for a null scene, so a reader can rely on
// each name being there.
void ReportState(Scene* scene, ScriptPlayer::StateValues& out) {
    std::string score = "none", level = "none", ballPosition = "none", ballVelocity = "none";
    std::string board = "none", boardRotation = "none", phenomenon = "none";
    std::vector<std::string> powerups;
    if (scene) {
        if (auto* s = scene->FindObjectOfType<ScoringSystem>()) score = std::to_string(s->score);
        if (auto* l = scene->FindObjectOfType<LevelDeterminer>()) level = std::to_string(l->level);
        if (GameObject* ball = scene->Find("Ball")) {
            ballPosition = Vec(ball->transform().position());
            // A ball without a Rigidbody still reports its position, while its velocity stays
            // "none".
            if (auto* body = ball->GetComponent<Rigidbody>()) ballVelocity = Vec(body->velocity());
        }
        // The controller's board stays the active one while it is hidden on the continue panel.
        if (auto* ctl = scene->FindObjectOfType<MenuGameController>(); ctl && ctl->platform) {
            board = ctl->platform->name;
            boardRotation = Vec(ctl->platform->transform().eulerAngles());
        }
        for (const auto& o : scene->objects()) {
            if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
            // An object with a working helper is listed as a power-up and not tested for
            // Phenomenon. Several power-ups can be collected, but of several phenomena the last
            // one in scene order is reported.
            if (auto* helper = o->GetComponent<AbstractGameHelper>(); helper && helper->IsHelperActive())
                powerups.push_back(o->name);
            else if (o->GetComponent<Phenomenon>())
                phenomenon = o->name;
        }
    }
    out.emplace_back("score", score);
    out.emplace_back("level", level);
    out.emplace_back("ball_position", ballPosition);
    out.emplace_back("ball_velocity", ballVelocity);
    out.emplace_back("board", board);
    out.emplace_back("board_rotation", boardRotation);
    out.emplace_back("powerups", Joined(std::move(powerups)));
    out.emplace_back("phenomenon", phenomenon);
}

void RegisterStateReport() { ScriptPlayer::SetStateProvider(ReportState); }

}  // namespace game
