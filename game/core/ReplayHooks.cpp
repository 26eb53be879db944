/*
 * Connects the game to the replay recorder and keeps finished replays in PlayerPrefs.
 * RegisterReplayHooks hands over SimulationHash, GameResult and KeepReplay as callbacks.
 * KeepReplay stores a replay as Base64 text, which LastReplay decodes again for WatchLastReplay
 * when this run has no finished replay in memory.
 */
#include "game/core/ReplayHooks.h"

#include <cstring>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/ReplaySession.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/LevelDeterminer.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/weather/PhenomenonCreator.h"

namespace game {
using namespace engine;

namespace {

// FNV-1a over the values' bytes.
class Hasher {
public:
    // Hashes the exact bytes in memory, so 0.0 and -0.0 give different results, and a struct with
    // padding would bring its padding bytes in. Vectors, quaternions and transforms therefore have
    // their own overloads, which add one float at a time.
    template <typename T>
    void Add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h_ = (h_ ^ b) * 0x100000001b3ull;
    }
    void Add(glm::vec3 v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(glm::quat q) {
        Add(q.x);
        Add(q.y);
        Add(q.z);
        Add(q.w);
    }
    void Add(const Transform& t) {
        Add(t.localPosition());
        Add(t.localRotation());
        Add(t.localScale());
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

// The order of the Add calls is part of the result: adding, dropping or reordering a value changes
// the hash of an unchanged state, so checkpoints hashed the earlier way stop matching. An object
// or component the scene lacks adds nothing.
std::uint64_t SimulationHash(Scene& scene) {
    Hasher h;
    if (GameObject* ball = scene.Find("Ball")) {
        h.Add(ball->transform().position());
        h.Add(ball->transform().rotation());
        h.Add(ball->transform().localScale());
        if (auto* body = ball->GetComponent<Rigidbody>()) {
            h.Add(body->velocity());
            h.Add(body->angularVelocity());
            h.Add(body->mass);
        }
        if (auto* wind = ball->GetComponent<WindController>()) {
            h.Add(wind->time);
            h.Add(wind->timeAfterChangeDirection);
            h.Add(wind->currentWindSize);
            h.Add(wind->isWindActive);
        }
    }
    if (auto* ctl = scene.FindObjectOfType<MenuGameController>()) {
        h.Add(ctl->fallCount);
        if (ctl->platform) {
            h.Add(ctl->platform->transform().position());
            h.Add(ctl->platform->transform().rotation());
            h.Add(ctl->platform->transform().localScale());
        }
    }
    if (auto* s = scene.FindObjectOfType<ScoringSystem>()) {
        h.Add(s->score);
        h.Add(s->multiplier);
        h.Add(s->add);
        h.Add(s->isScoringPaused);
    }
    if (auto* l = scene.FindObjectOfType<LevelDeterminer>()) h.Add(l->level);
    if (auto* c = scene.FindObjectOfType<GameHelperCreator>()) {
        h.Add(c->nextHelperGeneratedAfter);
        h.Add(c->isCreatorActive);
    }
    if (auto* c = scene.FindObjectOfType<PhenomenonCreator>()) {
        h.Add(c->nextPhenomenonGeneratedAfter);
        h.Add(c->isCreativeActive);
    }
    return h.value();
}

// Scores come from the store, not from the live ScoringSystem, so the finished game's scores must
// be stored before this is called. Without a MenuGameController, falls keeps its default.
replay::Result GameResult(Scene& scene) {
    replay::Result r;
    r.score = PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE, 0);
    r.best = PlayerPrefs::GetInt(GameConstants::BEST_SCORE, 0);
    r.total = PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0);
    if (auto* ctl = scene.FindObjectOfType<MenuGameController>()) r.falls = static_cast<std::uint32_t>(ctl->fallCount);
    return r;
}

void KeepReplay(const std::vector<std::uint8_t>& bytes, const replay::Result& result) {
    const std::string text = replay::ToBase64(bytes);
    PlayerPrefs::SetString(GameConstants::LAST_REPLAY, text);
    const bool haveBest = PlayerPrefs::HasKey(GameConstants::BEST_REPLAY);
    // A tie goes to the newer replay: against a kept 120, a score of 120 replaces it and 119 does
    // not. The key check lets a first replay in whatever its score, even one below the default of
    // 0.
    if (!haveBest || result.score >= PlayerPrefs::GetInt(GameConstants::BEST_REPLAY_SCORE, 0)) {
        PlayerPrefs::SetString(GameConstants::BEST_REPLAY, text);
        // Written together with the replay text, because the next comparison takes this score as
        // that of the kept replay.
        PlayerPrefs::SetInt(GameConstants::BEST_REPLAY_SCORE, static_cast<int>(result.score));
    }
    PlayerPrefs::Save();
}

std::vector<std::uint8_t> LastReplay() {
    if (!replay::LastFinished().empty()) return replay::LastFinished();
    std::vector<std::uint8_t> bytes;
    // A failed decode empties the buffer, so callers see "no replay" and not a partly decoded one.
    if (!replay::FromBase64(PlayerPrefs::GetString(GameConstants::LAST_REPLAY, ""), bytes)) bytes.clear();
    return bytes;
}

bool WatchLastReplay() {
    const std::vector<std::uint8_t> bytes = LastReplay();
    // Watch is called only with a non-empty replay; its own refusal also comes back as false.
    return !bytes.empty() && replay::Watch(bytes);
}

void RegisterReplayHooks() {
    replay::GameHooks hooks;
    hooks.scene = GameConstants::GAME_SCENE;
    hooks.finishScene = GameConstants::GAME_OVER_SCENE;
    // The callbacks are plain functions that receive the scene on each call, so the hooks hold no
    // pointer to a scene that may be unloaded.
    hooks.stateHash = SimulationHash;
    hooks.result = GameResult;
    replay::SetGameHooks(std::move(hooks));
    replay::SetFinishedListener(KeepReplay);
}

}  // namespace game
