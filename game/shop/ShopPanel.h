#pragma once
// What the ball and platform panels of the shop share: finding a button's entry, putting a
// picture on a button, marking the chosen entry and showing which look is selected.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/shop/ShopItem.h"

namespace game::shop {

// Position of `button` in `buttons`, or -1.
int IndexOf(const std::vector<engine::Button*>& buttons, const engine::Button* button);

// The entry at `index`; an index outside the list falls back to the first entry. Null only when
// the list is empty.
ShopItem* ItemAt(std::vector<ShopItem>& items, int index);

// The picture on a look button (its own image).
engine::Image* ButtonImage(engine::Button* button);
// Puts `sprite` on the button; a picture that failed to load leaves the one shown before.
void ShowPicture(engine::Button* button, const std::shared_ptr<engine::Texture>& sprite);
// The name of the picture now on the button ("" when it shows none).
std::string PictureName(engine::Button* button);

// Every button shows its entry's chosen picture when the entry's material is `chosen`, else its
// normal one; the chosen entry's description goes into `description`. Returns the chosen index
// or -1 when no entry matches.
int MarkChosen(const std::vector<engine::Button*>& buttons, const std::vector<ShopItem>& items,
               const std::string& chosen, engine::Text* description);

// Moves the selection frame (a sibling drawn behind the buttons) onto `button`.
void PlaceSelectionFrame(engine::RectTransform* frame, engine::Button* button, float margin);

void SetDescription(engine::Text* label, const std::optional<std::string>& text);

}  // namespace game::shop
