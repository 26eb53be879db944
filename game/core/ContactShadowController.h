#pragma once
// A soft shadow under the ball where it would touch the board: it lies on the board's top
// surface right below the ball (along the board's own up), grows and fades as the ball rises,
// and is gone while the ball is off the board or the board is hidden.
#include <functional>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/SceneComponents.h"
#include "engine/render/Texture.h"

namespace game {

// The top of a board in its own unit space: the height at (x, z), or false off its edge.
class BoardSurface : public engine::Component {
public:
    std::function<bool(float x, float z, float& y)> top;
};

class ContactShadowController : public engine::Component {
public:
    static constexpr float MAX_ALPHA = 0.6f;
    static constexpr float FADE_HEIGHT = 4.0f;  // world units above the board where it is gone

    engine::GameObjectRef ball;
    engine::GameObjectRef menuController;  // carries MenuGameController, whose platform is the board
    engine::SpriteRenderer* shadow = nullptr;

    void Awake() override;
    void Update() override;

    // A soft round dark spot, made once.
    static std::shared_ptr<engine::Texture> SoftSpot();

    bool shown() const { return shadow && shadow->color.a > 0.0f; }

private:
    bool Place();
};

}  // namespace game
