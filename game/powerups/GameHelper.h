#pragma once
// The life of every power-up: it shows up at depth 20, is collected by a press anywhere on the
// screen (or, for some kinds, by a finger already down), turns invisible, applies its effect in
// every frame for a fixed time, undoes it and removes its own object. Uncollected, it is removed
// once it has passed depth 5. The travel itself comes with the object (HelperFlightController).
#include <string>

#include "game/powerups/AbstractGameHelper.h"

namespace game {

class GameHelper : public AbstractGameHelper {
public:
    static constexpr int MIN_POS_X = -5;
    static constexpr int MAX_POS_X = 5;
    static constexpr int MIN_POS_Y = 3;
    static constexpr int MAX_POS_Y = 6;
    static constexpr float START_DEPTH = 20.0f;
    static constexpr float PASSED_DEPTH = 5.0f;

    float totalTimeActive = 0.0f;  // seconds of effect left
    bool isActive = false;         // collected and acting

    bool IsHelperActive() override { return isActive; }
    void Destroy() override;
    glm::vec3 CreateStartPosition() override;
    void SetPlatform(engine::GameObjectRef) override {}

    // False for the kinds that work against the player (they sound and sparkle differently).
    virtual bool HelpsThePlayer() const { return true; }

    // The picture keeps its colour and becomes fully transparent.
    void MakeObjectInvisible();

    void Start() final;
    void Update() final;

protected:
    enum class Collection { PressBegan, PointerDown };
    GameHelper(Collection collection, bool countsCollection, std::string endLog = {})
        : collection_(collection), countsCollection_(countsCollection), endLog_(std::move(endLog)) {}

    // The kind's own first-frame steps, after the start position has been set.
    virtual void FirstFrame() = 0;
    // What the kind does in every frame while it acts.
    virtual void ApplyEffect() = 0;

private:
    Collection collection_;
    bool countsCollection_;
    std::string endLog_;  // written in the frame the effect ends, when not empty
};

}  // namespace game
