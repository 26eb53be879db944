#pragma once
// The shop's platform panel: six looks, working like the ball panel. The confirm button stores
// the chosen look's material path under "platformMaterial"; the platforms of the next "Game"
// scene wear that look, tinted with the level's colour.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/shop/ShopItem.h"

namespace game {

class PlatformShopController : public engine::Component {
public:
    using Picture = std::shared_ptr<engine::Texture>;

    std::vector<engine::Button*> platformButtons;  // six, in item order; set in the scene
    std::vector<ShopItem> platformShopItems;       // filled on the first frame
    engine::Button* selectedButton = nullptr;
    engine::Button* unlockBallButton = nullptr;    // this panel's confirm button: it chooses the platform look
    engine::Text* platformItemDescription = nullptr;
    engine::RectTransform* selectionFrame = nullptr;  // shows the selected look; may be absent

    Picture defaultPlatformUnlocked, defaultPlatformChosen;
    Picture redPlatformUnlocked, redPlatformChosen;
    Picture stripePlatformUnlocked, stripePlatformChosen;
    Picture blackWhitePlatformUnlocked, blackWhitePlatformChosen;
    Picture pinkDotsPlatformUnlocked, pinkDotsPlatformChosen;
    Picture colorfulPlatformUnlocked, colorfulPlatformChosen;

    // The picture fields in item order, for the scene builder and the first frame.
    std::array<std::pair<Picture*, Picture*>, 6> PictureFields();

    void Start() override;

    void ButtonClicked(engine::Button* button);
    void UnlockPlatform();
    void SetUpButtonSprite(engine::Button* button);
    void SelectChosenPlatform();
    ShopItem* GetShopItemFromButton(engine::Button* button);
    std::optional<std::string> GetPlatformDescrText();
    void SetNewPlatformMaterial();

    // The material the platforms of the "Game" scene wear: the stored look when it is one of the
    // six shop looks and loads, otherwise the grey default.
    static std::shared_ptr<engine::Material> LoadChosenPlatformMaterial();
};

}  // namespace game
