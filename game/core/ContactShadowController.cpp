/*
 * Each frame the ball's centre is taken into the board's own space, the board's top function gives
 * the height there, and the quad is moved, turned, scaled and faded to match. Whenever Place gives
 * up, Update sets the alpha to zero, so the shadow vanishes while its object stays active. The
 * texture holds the shape alone; the strength is in the sprite colour's alpha.
 */
#include "game/core/ContactShadowController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "game/core/MenuGameController.h"

namespace game {
using namespace engine;

std::shared_ptr<Texture> ContactShadowController::SoftSpot() {
    static std::shared_ptr<Texture> spot = [] {
        const int n = 64;
        std::vector<std::uint8_t> px(static_cast<size_t>(n * n * 4), 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                // Smoothstep of 1 - r, thinned a little towards the rim: r = 0 gives 1, r = 0.5
                // gives 0.25 * 2 * 0.85 = 0.425 (byte 108), r = 1 gives 0. The corners, clamped to
                // r = 1, stay clear.
                const float a = (1 - r) * (1 - r) * (3 - 2 * (1 - r)) * (1 - r * 0.3f);  // dense core, soft rim
                px[static_cast<size_t>((y * n + x) * 4 + 3)] = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255);
            }
        auto t = Texture::FromPixels(n, n, std::move(px));
        if (t) t->name = "contact_shadow";
        return t;
    }();
    return spot;
}

void ContactShadowController::Awake() {
    if (shadow) {
        shadow->sprite = SoftSpot();
        shadow->color = {0.0f, 0.0f, 0.02f, 0.0f};
    }
}

void ContactShadowController::Update() {
    if (!shadow) return;
    if (!Place()) shadow->color.a = 0.0f;
}

bool ContactShadowController::Place() {
    auto* ctl = menuController ? menuController->GetComponent<MenuGameController>() : nullptr;
    GameObject* board = ctl && ctl->platform ? ctl->platform.get() : nullptr;
    if (!ball || !board || !board->activeInHierarchy()) return false;
    auto* surface = board->GetComponent<BoardSurface>();
    if (!surface || !surface->top) return false;

    const glm::mat4 world = board->transform().localToWorldMatrix();
    const glm::mat4 local = glm::inverse(world);
    const glm::vec3 center = ball->transform().position();
    const glm::vec3 p = glm::vec3(local * glm::vec4(center, 1.0f));
    float y = 0.0f;
    if (!surface->top(p.x, p.z, y)) return false;
    auto at = [&](float x, float z, float& h) {
        // Starts from the height under the ball, so a probe for which top writes nothing counts as
        // level.
        float yy = y;
        surface->top(x, z, yy);
        h = yy;
        return glm::vec3(world * glm::vec4(x, yy, z, 1.0f));
    };
    float h = 0.0f;
    const glm::vec3 ground = at(p.x, p.z, h);
    // The surface's own tilt there, from two small steps along it.
    const float e = 0.02f;
    // The probes are clamped to the unit board's edge at 0.5; at the very edge the inner one still
    // gives a usable difference.
    glm::vec3 tx = at(std::min(p.x + e, 0.5f), p.z, h) - at(std::max(p.x - e, -0.5f), p.z, h);
    glm::vec3 tz = at(p.x, std::min(p.z + e, 0.5f), h) - at(p.x, std::max(p.z - e, -0.5f), h);
    glm::vec3 up = glm::cross(tz, tx);
    if (glm::length(up) < 1e-6f) up = board->transform().up();
    up = glm::normalize(up);
    if (glm::dot(up, glm::vec3(0, 1, 0)) < 0.0f) up = -up;

    const float radius = 0.5f * ball->transform().lossyScale().x;
    // Gap between the ball's underside and the surface. A gap of 2 gives k = 0.5, a size of 1.25
    // diameters and an alpha of 0.6 * 0.25 = 0.15.
    const float height = std::max(0.0f, glm::dot(center - ground, up) - radius);
    if (glm::dot(center - ground, up) < 0.0f) return false;  // below the top: falling past the edge
    const float k = std::clamp(1.0f - height / FADE_HEIGHT, 0.0f, 1.0f);
    const float size = 2.0f * radius * (1.0f + 0.5f * (1.0f - k));

    // The quad faces +Z: turn it to lie on the surface, facing up.
    const glm::vec3 right = glm::normalize(tx);
    const glm::vec3 forward = glm::normalize(glm::cross(right, up));
    // Negating forward keeps the basis right-handed, which quat_cast needs to yield a true
    // rotation.
    const glm::mat3 basis(right, -forward, up);  // x along the board, y across it, z out of it
    Transform& t = gameObject()->transform();
    t.SetPosition(ground + up * 0.015f);
    t.SetRotation(glm::quat_cast(basis));
    t.SetLocalScale({size, size, 1.0f});
    shadow->color.a = MAX_ALPHA * k * k;
    return true;
}

}  // namespace game
