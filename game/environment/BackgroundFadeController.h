#pragma once
// Pictures of the background change softly: when the watched image gets a new picture (a
// season, a set's next picture, the night), the old one stays on top for a moment and fades
// out over DURATION seconds. Lives on the overlay image, laid just over the watched one.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class BackgroundFadeController : public engine::Component {
public:
    static constexpr float DURATION = 0.5f;

    engine::Image* source = nullptr;   // the image whose picture changes ("Background")
    engine::Image* overlay = nullptr;  // shows the old picture while it fades

    void Start() override;
    void Update() override;

private:
    std::shared_ptr<engine::Texture> shown_;
    float t_ = DURATION;
};

}  // namespace game
