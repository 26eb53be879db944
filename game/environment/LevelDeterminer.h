#pragma once
// The level (whole thousands of the stored total plus the running score), its labels, the
// progress towards the next one, and the platform and colour each visit plays on.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace game {

class LevelDeterminer : public engine::Component {
public:
    static constexpr int DEFAULT_2D_INDEX = 0;
    static constexpr int CURVY_2D_INDEX = 1;
    static constexpr int OPP_CURVY_2D_INDEX = 2;
    static constexpr int CUBE_3D_INDEX = 3;
    static constexpr int CYLINDER_3D_INDEX = 4;
    static constexpr int CONE_3D_INDEX = 5;

    std::vector<engine::GameObjectRef> platforms;  // in index order, all inactive at the start
    engine::Text* currentLevel = nullptr;
    engine::Text* nextLevel = nullptr;
    engine::GameObjectRef scoringSystem;           // carries ScoringSystem

    std::int32_t level = 0;
    float remainingValue = 0.0f;
    std::int32_t totalScore = 0;
    std::int32_t updatedTotalScore = 0;

    void Awake() override;
    void Update() override;

    engine::GameObject* ProvidePlatform();
    float RemainingToNextLevel();

private:
    void SetLevelInfo();
    int GetRandom(int max);
    void SetGameMode(int platformIndex);
};

}  // namespace game
