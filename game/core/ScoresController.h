#pragma once
// Moves scores between the running game and the store: the current, best and total scores.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class ScoresController : public engine::Component {
public:
    engine::GameObjectRef scoringSystem;  // carries ScoringSystem

    std::int32_t GetBestScore();
    void SetScore();
    std::int32_t GetScore();
    void CreateNewBestScore();
    void SaveTotalScore();

private:
    std::int32_t LiveScore() const;
};

}  // namespace game
