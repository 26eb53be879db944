#pragma once
// The shop's ball panel: twelve looks, one button each. A press selects a look (the selection
// frame moves onto it); the confirm button makes the selected look the chosen one and stores its
// material path under "ballMaterial", which the ball of the next "Game" scene wears. The chosen
// look's button shows its chosen picture, every other button its normal one.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/shop/ShopItem.h"

namespace game {

class BallShopController : public engine::Component {
public:
    using Picture = std::shared_ptr<engine::Texture>;

    std::vector<engine::Button*> ballButtons;  // twelve, in item order; set in the scene
    std::vector<ShopItem> ballShopItems;       // filled on the first frame
    engine::Button* selectedButton = nullptr;
    engine::Button* unlockBallButton = nullptr;  // the confirm button
    engine::Text* ballItemDescription = nullptr;
    engine::RectTransform* selectionFrame = nullptr;  // shows the selected look; may be absent

    // The looks' pictures (normal, chosen), in item order.
    Picture defaultBallUnlocked, defaultBallChosen;
    Picture blueBallUnlocked, blueBallChosen;
    Picture yellowBallUnlocked, yellowBallChosen;
    Picture blackWhiteBallUnlocked, blackWhiteBallChosen;
    Picture billiardBallUnlocked, billiardBallChosen;
    Picture forceFieldBallUnlocked, forceFieldBallChosen;
    Picture greendBallUnlocked, greenBallChosen;
    Picture secondBilliardBallUnlocked, secondBilliardBallChosen;
    Picture footballBallUnlocked, footballBallChosen;
    Picture basketballBallUnlocked, basketballBallChosen;
    Picture rainbowBallUnlocked, rainbowBallChosen;
    Picture woodenBallUnlocked, woodenBallChosen;

    // The picture fields in item order, for the scene builder and the first frame.
    std::array<std::pair<Picture*, Picture*>, 12> PictureFields();

    void Start() override;

    void ButtonClicked(engine::Button* button);
    void UnlockBall();
    void SetUpButtonSprite(engine::Button* button);
    void SelectChosenBall();
    ShopItem* GetShopItemFromButton(engine::Button* button);
    std::optional<std::string> GetBallDescrText();
    void SetNewBallMaterial();
};

}  // namespace game
