/*
 * Moves a set of images as confetti. Each entry of pieces has a Paper at the same index holding
 * its motion, so the list must keep its length after Start and hold no null images. Positions are
 * measured from the centre with y growing downwards.
 */
#include "game/screens/ConfettiController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

namespace game {
using namespace engine;

namespace {
const glm::vec4 kColors[] = {{1.0f, 0.78f, 0.2f, 1}, {0.95f, 0.35f, 0.45f, 1}, {0.35f, 0.8f, 1.0f, 1},
                             {0.55f, 0.95f, 0.45f, 1}, {0.8f, 0.5f, 1.0f, 1},  {1, 1, 1, 1}};
}

void ConfettiController::Reset(Paper& p, bool anywhere) {
    p.x = random_.Range(-0.5f, 0.5f) * width;
    // With a height of 960, a restarted paper begins between -500 and -600, above the top edge at
    // -480.
    p.y = anywhere ? random_.Range(-0.5f, 0.5f) * height : -0.5f * height - random_.Range(20.0f, 120.0f);
    p.speed = random_.Range(70.0f, 160.0f);
    p.sway = random_.Range(10.0f, 34.0f);
    p.phase = random_.Range(0.0f, 6.283f);
    p.spin = random_.Range(-240.0f, 240.0f);
}

void ConfettiController::Start() {
    papers_.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        Reset(papers_[i], true);
        pieces[i]->color = kColors[i % (sizeof kColors / sizeof kColors[0])];
        pieces[i]->rotation = random_.Range(0.0f, 360.0f);
    }
    // Places the papers at once, so they are not seen at their initial layout positions.
    Update();
}

void ConfettiController::Update() {
    const float dt = Time::unscaledDeltaTime;
    time_ += dt;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Paper& p = papers_[i];
        p.y += p.speed * dt;
        if (p.y > 0.5f * height + 40.0f) Reset(p, false);
        Image* img = pieces[i];
        // The sway is added only to the drawn position; p.x stays put, so no sideways drift builds
        // up.
        if (auto* rt = img->gameObject()->GetComponent<RectTransform>())
            rt->position = {p.x + p.sway * std::sin(time_ * 2.2f + p.phase), p.y};
        img->rotation += p.spin * dt;
        // A paper turning over in the air shows its edge now and then.
        img->color.a = 0.55f + 0.45f * std::fabs(std::cos(time_ * 3.0f + p.phase));
    }
}

}  // namespace game
