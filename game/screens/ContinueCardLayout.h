#pragma once
// Lays out the continue card for what it offers: with the continue button, the card holds both
// buttons; once the game's one continue is used and that button is hidden, the card closes up
// over its place and the finish button, the only way on, takes the main button's colour.
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace game {

class ContinueCardLayout : public engine::Component {
public:
    engine::Ref<engine::RectTransform> card;
    engine::Button* continueButton = nullptr;
    engine::Button* finishButton = nullptr;
    float fullHeight = 560.0f;     // canvas units, with both buttons
    float continueBand = 98.0f;    // the height the continue button takes
    glm::vec4 finishColor{1.0f};   // as the finish button is built
    glm::vec4 onlyChoiceColor{1.0f};

    void Update() override;

private:
    int offered_ = -1;  // unknown until the first frame
};

}  // namespace game
