/*
 * Remembers when each kind of weather and power-up was last acting and, at the moment the ball
 * drops below the board, fixes the recent ones as the cause of the fall. Watch does both each
 * frame, sightings first, so what acts in that very frame counts too. Reset has to come between
 * lives.
 */
#include "game/autoplay/FallWitness.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/powerups/AbstractGameHelper.h"
#include "game/weather/Phenomenon.h"

namespace game {
using namespace engine;

namespace {
const char* const kJoin = " + ";
}

std::string FallWitness::KindOf(const std::string& name) {
    const std::string suffix = "Phenomenon";
    // Strictly longer, so a bare "Phenomenon" stays whole instead of becoming empty.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

// The clock runs on; without its sightings, the last life's weather cannot be blamed.
void FallWitness::Reset() {
    lastSeen_.clear();
    cause_.clear();
    below_ = false;
    lettingGo_ = false;
}

void FallWitness::Watch(Scene& scene, float dt) {
    if (std::isfinite(dt) && dt > 0.0f) clock_ += dt;
    GameObject* ball = scene.Find("Ball");
    GameObject* board = scene.FindWithTag("Platform");
    for (const auto& o : scene.objects()) {
        if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
        if (auto* helper = o->GetComponent<AbstractGameHelper>()) {
            if (helper->IsHelperActive()) lastSeen_[o->name] = clock_;
        } else if (o->GetComponent<Phenomenon>()) {
            lastSeen_[KindOf(o->name)] = clock_;
        }
    }
    if (!ball || !board || !board->activeInHierarchy()) return;
    const bool below = ball->transform().position().y < board->transform().position().y - kBelowBoard;
    // Only the crossing sets the cause; weather that begins during the fall does not change it.
    if (below && !below_) {
        // It has just left the board: what acted lately is what it fell in.
        cause_.clear();
        if (lettingGo_) {
            cause_ = "let go";
        } else {
            // Seen at 10.0 and fallen at 11.5 counts; fallen at 12.5 does not.
            for (const auto& [kind, seen] : lastSeen_)
                if (clock_ - seen <= kRecentSeconds) cause_ += (cause_.empty() ? "" : kJoin) + kind;
            if (cause_.empty()) cause_ = "nothing";
        }
    }
    below_ = below;
}

std::vector<std::string> FallWitness::Causes() const {
    std::vector<std::string> out;
    std::string::size_type from = 0;
    if (cause_.empty()) return out;
    // "HeavyBall + Rain" is cut at 9, then goes on from 12.
    for (;;) {
        const auto at = cause_.find(kJoin, from);
        out.push_back(cause_.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + std::string(kJoin).size();
    }
    return out;
}

}  // namespace game
