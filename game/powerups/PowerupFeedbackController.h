#pragma once
// What the player sees and hears of a power-up: a burst of sparks and a chime where it is
// taken (a low "uh-oh" for the kinds that work against the player), a row on the in-game panel
// with its icon and the time its effect has left, and a falling tone when the effect ends.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class GameHelper;
class SoundController;

class PowerupFeedbackController : public engine::Component {
public:
    struct Row {
        engine::GameObject* root = nullptr;  // shown while it stands for an acting power-up
        engine::Image* icon = nullptr;
        engine::Image* bar = nullptr;        // its fill is the share of the time left
        engine::Text* time = nullptr;        // seconds left, one decimal
    };

    SoundController* sound = nullptr;
    engine::AudioSource* collectGood = nullptr;  // "powerup"
    engine::AudioSource* collectBad = nullptr;   // "powerup_bad"
    engine::AudioSource* effectEnd = nullptr;    // "powerdown"
    engine::ParticleSystem* burst = nullptr;     // in the 3D scene, moved to where the power-up was taken
    std::vector<Row> rows;                       // top first

    // Called by a power-up in the frame it is collected and in the frame its effect ends.
    void Collected(GameHelper& helper);
    void Ended(GameHelper& helper);

    void Awake() override;
    void Update() override;

    int shownRows() const;

private:
    struct Acting {
        engine::Ref<GameHelper> helper;
        float total = 1.0f;
        std::shared_ptr<engine::Texture> icon;
    };
    void Play(engine::AudioSource* source, float volume);
    std::vector<Acting> acting_;
};

}  // namespace game
