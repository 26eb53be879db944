/*
 * Holds the stateless helpers behind both shop panels, which link a button to its entry by
 * position. IndexOf turns a button into an index and ItemAt turns that into an entry, while
 * MarkChosen walks both lists together to redraw the whole panel. Missing buttons, images, labels
 * or frames are skipped.
 */
#include "game/shop/ShopPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace game::shop {
using namespace engine;

int IndexOf(const std::vector<Button*>& buttons, const Button* button) {
    if (!button) return -1;
    auto it = std::find(buttons.begin(), buttons.end(), button);
    return it == buttons.end() ? -1 : static_cast<int>(it - buttons.begin());
}

ShopItem* ItemAt(std::vector<ShopItem>& items, int index) {
    if (items.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(items.size())) index = 0;
    // Points into the vector itself, so it must not be kept across a change to the list.
    return &items[static_cast<size_t>(index)];
}

Image* ButtonImage(Button* button) {
    if (!button) return nullptr;
    // An image on the button's own object wins over targetGraphic, which is only the fallback.
    if (auto* img = button->gameObject()->GetComponent<Image>()) return img;
    return button->targetGraphic;
}

void ShowPicture(Button* button, const std::shared_ptr<Texture>& sprite) {
    Image* img = ButtonImage(button);
    if (img && sprite) img->sprite = sprite;
}

std::string PictureName(Button* button) {
    Image* img = ButtonImage(button);
    return img && img->sprite ? img->sprite->name : std::string();
}

void SetDescription(Text* label, const std::optional<std::string>& text) {
    if (label) label->text = text.value_or("");
}

int MarkChosen(const std::vector<Button*>& buttons, const std::vector<ShopItem>& items, const std::string& chosen,
               Text* description) {
    int found = -1;
    // Only complete pairs are visited: twelve items with ten buttons redraw ten.
    size_t n = std::min(buttons.size(), items.size());
    for (size_t i = 0; i < n; ++i) {
        const ShopItem& item = items[i];
        if (item.materialName == chosen) {
            ShowPicture(buttons[i], item.chosenItemSprite);
            SetDescription(description, item.description);
            // The loop goes on after a match because the remaining buttons still need their normal
            // pictures. If two entries shared a material, both would be marked and the later index
            // returned.
            found = static_cast<int>(i);
        } else {
            ShowPicture(buttons[i], item.unlockedItemSprite);
        }
    }
    return found;
}

void PlaceSelectionFrame(RectTransform* frame, Button* button, float margin) {
    if (!frame || !button) return;
    auto* rt = button->gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    frame->anchorMin = rt->anchorMin;
    frame->anchorMax = rt->anchorMax;
    frame->position = rt->position;
    // The margin counts twice per axis, once for each side.
    frame->size = rt->size + glm::vec2(2.0f * margin);
    // A frame that starts hidden appears only once it has been placed on a button.
    if (!frame->gameObject()->activeSelf()) frame->gameObject()->SetActive(true);
}

}  // namespace game::shop
