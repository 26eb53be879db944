/*
 * Alternates between counting down and waiting for the running phenomenon's object to go away.
 * Update does both, and holds the countdown still while isCreativeActive is false. The reference
 * in activePhenomenon, not a callback, tells it that a phenomenon has ended.
 */
#include "game/weather/PhenomenonCreator.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "game/environment/LevelDeterminer.h"
#include "game/weather/Phenomenon.h"

namespace game {
using namespace engine;

void PhenomenonCreator::Start() {
    isAnyPhenomenonActive = false;
    isCreativeActive = false;
    nextPhenomenonGeneratedAfter = GenerateRandomNumber(MIN_TIME_NEW_PHENOMENON, MAX_TIME_NEW_PHENOMENON);
    weather::SwitchOff(phenomenonText);
    DisableObjects(objectsToDisableAtStart);
}

void PhenomenonCreator::Update() {
    if (!isCreativeActive) return;
    if (isAnyPhenomenonActive) {
        // The reference turns empty once the object is destroyed. This frame still returns, so the
        // countdown resumes on the next one.
        isAnyPhenomenonActive = static_cast<bool>(activePhenomenon);
        return;
    }
    nextPhenomenonGeneratedAfter -= static_cast<double>(Time::deltaTime);
    if (nextPhenomenonGeneratedAfter >= 0.0) return;

    const Template chosen = GetPhenomenon();
    if (GameObject* made = chosen ? scene().Instantiate(chosen) : nullptr) {
        isAnyPhenomenonActive = true;
        activePhenomenon = made->ref();
        if (auto* p = made->GetComponent<Phenomenon>()) {
            p->SetPlatform(platform);
            p->SetGamePanel(gamePanel);
            p->SetPhenomenonText(phenomenonText);
            p->SetActivated();
        }
    }
    // Nothing configured: the next wait simply starts again.
    nextPhenomenonGeneratedAfter = GenerateRandomNumber(MIN_TIME_NEW_PHENOMENON, MAX_TIME_NEW_PHENOMENON);
}

void PhenomenonCreator::DeleteActivePhenomenon() {
    if (!activePhenomenon) return;
    // isAnyPhenomenonActive is left set here; Update clears it once the reference is empty.
    if (auto* p = activePhenomenon->GetComponent<Phenomenon>()) p->Deactivate();
}

int PhenomenonCreator::PoolSize(int level, int count) {
    // With six templates, level 5 leaves 6 - 3 = 3, level 15 leaves 4, level 25 leaves 5 and level
    // 30 leaves all six.
    const int excluded = level <= 9 ? 3 : level <= 19 ? 2 : level <= 29 ? 1 : 0;
    return std::max(0, count - excluded);
}

Template PhenomenonCreator::GetPhenomenon() {
    if (phenomenonTemplates.empty()) return {};
    const auto* levels = levelDeterminer ? levelDeterminer->GetComponent<LevelDeterminer>() : nullptr;
    const int level = levels ? static_cast<int>(levels->level) : 0;
    const int pool = PoolSize(level, static_cast<int>(phenomenonTemplates.size()));
    // A list too short for the level still yields its first template: two entries at level 5 give
    // max(0, -1) = 0, so index 0.
    const int index = pool > 0 ? random.Range(0, pool) : 0;
    return phenomenonTemplates[static_cast<std::size_t>(index)];
}

void PhenomenonCreator::DisableObjects(const std::vector<GameObjectRef>& objects) {
    for (const auto& o : objects)
        if (o)
            if (auto* emitter = o->GetComponent<ParticleSystem>()) emitter->emissionEnabled = false;
}

// A draw of 0.25 between 6 and 10 gives 6 + 4 * 0.25 = 7 seconds.
double PhenomenonCreator::GenerateRandomNumber(double min, double max) { return min + (max - min) * random.NextDouble(); }

}  // namespace game
