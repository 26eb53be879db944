#include "game/environment/SeasonController.h"

#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"

namespace game {
using namespace engine;

namespace {
constexpr std::int32_t kCycle = 4;  // the pictures run round four at a time
}

void SeasonController::Awake() {
    const std::string chosen = PlayerPrefs::GetString(GameConstants::BACKGROUNDS, GameConstants::EARTH_BACKGROUND);
    if (chosen == GameConstants::SPACE_BACKGROUND)
        backgrounds = spaceBackgrounds;
    else if (chosen == GameConstants::PARADISE_BACKGROUND)
        backgrounds = paradiseBackgrounds;
    else if (chosen == GameConstants::ANCIENT_BACKGROUND)
        backgrounds = ancientBackgrounds;
    else
        backgrounds = seasonsBackgrounds;
    // Only the chosen set's pictures stay in memory: a set chosen in an earlier game lets go of
    // its GPU copies (its files give them back if it is chosen again).
    for (const Pictures* set : {&seasonsBackgrounds, &spaceBackgrounds, &paradiseBackgrounds, &ancientBackgrounds}) {
        if (set->empty() || (!backgrounds.empty() && set->front() == backgrounds.front())) continue;
        for (const auto& picture : *set)
            if (picture) picture->ReleaseGpu();
    }
}

void SeasonController::Start() {
    random.emplace();
    const std::int32_t i = random->Range(0, static_cast<int>(backgrounds.size()));
    currentRandomIndex = originalRandomIndex = indexTracker = i;
    if (rain) rain->Stop();
    if (snow) snow->Stop();
    ActivateBackgroundWithIndex(i);
}

void SeasonController::Update() {
    auto* s = scoringSystem ? scoringSystem->GetComponent<ScoringSystem>() : nullptr;
    const std::int32_t score = s ? s->score : 0;
    // One step a frame: a score that leaps several thousands catches up over as many frames.
    if (static_cast<long long>(indexTracker) < static_cast<long long>(originalRandomIndex) + score / 1000) {
        // The next picture may still be downloading (the browser): the one shown stays until then.
        if (!backgrounds.empty()) {
            const auto& next = backgrounds[static_cast<size_t>((currentRandomIndex + 1) % kCycle) % backgrounds.size()];
            if (next && !next->Arrived()) return;
        }
        currentRandomIndex = (currentRandomIndex + 1) % kCycle;
        ActivateBackgroundWithIndex(currentRandomIndex);
        ++indexTracker;
    }
}

void SeasonController::SetWeather(ParticleSystem* emitter, bool on) {
    if (!emitter) return;
    if (on)
        emitter->Play();
    else
        emitter->Stop();
    // Hidden particles vanish at once; stopping alone would let those in flight finish.
    emitter->rendererEnabled = on;
}

void SeasonController::ActivateBackgroundWithIndex(std::int32_t index) {
    if (backgrounds.empty() || index < 0) return;
    const auto& picture = backgrounds[static_cast<size_t>(index) % backgrounds.size()];
    if (!picture) return;  // a missing picture keeps the one shown (the loader has logged it)
    if (background) background->sprite = picture;
    const std::string& name = picture->name;
    if (name == "autumn_background") {
        SetWeather(rain, true);
        SetWeather(snow, false);
    } else if (name == "winter_background") {
        SetWeather(rain, false);
        SetWeather(snow, true);
    } else if (name == "spring_background" || name == "summer_background") {
        SetWeather(rain, false);
        SetWeather(snow, false);
    }
}

}  // namespace game
