/*
 * Checks each frame whether the continue button is active, and resizes the card and recolours the
 * finish button only when that has changed.
 */
#include "game/screens/ContinueCardLayout.h"

#include "engine/core/GameObject.h"

namespace game {
using namespace engine;

void ContinueCardLayout::Update() {
    const int offered = continueButton && continueButton->gameObject()->activeSelf() ? 1 : 0;
    if (offered == offered_) return;
    offered_ = offered;
    // By default, 560 closes up to 560 - 98 = 462.
    if (RectTransform* rt = card.get()) rt->size.y = offered ? fullHeight : fullHeight - continueBand;
    if (finishButton && finishButton->targetGraphic) finishButton->targetGraphic->color = offered ? finishColor : onlyChoiceColor;
}

}  // namespace game
