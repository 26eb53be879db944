/*
 * Runs the ball panel by keeping buttons, shop items, picture fields and table entries in one
 * shared order, so an index found for a button leads to its look. Start builds the items and shows
 * the stored choice. ButtonClicked then only moves the selection, and nothing is stored until
 * UnlockBall writes the selected look to the preferences and marks the buttons again from there.
 */
#include "game/shop/BallShopController.h"

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameConstants.h"
#include "game/shop/ShopPanel.h"

namespace game {
using namespace engine;

namespace {
constexpr float kFrameMargin = 10.0f;  // the selection's halo and ring round the look

// The looks in panel order with the text of their descriptions (the grey default has none).
struct BallEntry {
    // A reference, not a copy: it has to name a string that outlives the table.
    const std::string& material;
    const char* description;
};
// The order must match PictureFields and the buttons, because Start pairs them by index: entry 2
// is yellow in both. BallLooks in ShopCatalog.h lists the same materials in the same order.
const std::array<BallEntry, 12>& Entries() {
    static const std::array<BallEntry, 12> entries{{
        {GameConstants::DEFAULT_BALL_MATERIAL, nullptr},
        {GameConstants::BLUE_BALL_MATERIAL, "A glossy blue ball."},
        {GameConstants::YELLOW_BALL_MATERIAL, "Bright as a sunny day."},
        {GameConstants::BLACK_WHITE_BALL_MATERIAL, "Black and white panels, easy to follow as it rolls."},
        {GameConstants::BILLIARD_BALL_MATERIAL, "The yellow-striped nine from the pool table."},
        {GameConstants::FORCE_FIELD_BALL_MATERIAL, "Glowing plasma held in by a force field."},
        {GameConstants::GREEN_BALL_MATERIAL, "Fresh green."},
        {GameConstants::NEW_BILLIARD_BALL_MATERIAL, "The red three from the pool table."},
        {GameConstants::FOOTBALL_BALL_MATERIAL, "A classic football."},
        {GameConstants::BASKETBALL_BALL_MATERIAL, "Pebbled orange with black seams."},
        {GameConstants::RAINBOW_BALL_MATERIAL, "All seven colours of the rainbow."},
        {GameConstants::WOODEN_BALL_MATERIAL, "A sturdy wooden crate, rounded off."},
    }};
    return entries;
}
}  // namespace

// Gives pointers to this component's own fields, so a caller can fill the pictures through them;
// they are valid only as long as the component lives.
std::array<std::pair<BallShopController::Picture*, BallShopController::Picture*>, 12>
BallShopController::PictureFields() {
    return {{{&defaultBallUnlocked, &defaultBallChosen},
             {&blueBallUnlocked, &blueBallChosen},
             {&yellowBallUnlocked, &yellowBallChosen},
             {&blackWhiteBallUnlocked, &blackWhiteBallChosen},
             {&billiardBallUnlocked, &billiardBallChosen},
             {&forceFieldBallUnlocked, &forceFieldBallChosen},
             {&greendBallUnlocked, &greenBallChosen},
             {&secondBilliardBallUnlocked, &secondBilliardBallChosen},
             {&footballBallUnlocked, &footballBallChosen},
             {&basketballBallUnlocked, &basketballBallChosen},
             {&rainbowBallUnlocked, &rainbowBallChosen},
             {&woodenBallUnlocked, &woodenBallChosen}}};
}

// The items come first, since the button lookups need them, and are appended, so the list has to
// be empty beforehand. The normal pictures go on before SelectChosenBall; the other way round they
// would cover the chosen picture.
void BallShopController::Start() {
    auto fields = PictureFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        ShopItem item(*fields[i].first, *fields[i].second, Entries()[i].material);
        // The grey default keeps an unset description; assigning its null pointer would try to
        // build a string from null.
        if (Entries()[i].description) item.description = Entries()[i].description;
        ballShopItems.push_back(std::move(item));
    }
    for (Button* b : ballButtons) SetUpButtonSprite(b);
    // The selection starts on the first button whatever look is stored: SelectChosenBall marks the
    // stored look without changing selectedButton.
    selectedButton = ballButtons.empty() ? nullptr : ballButtons.front();
    shop::PlaceSelectionFrame(selectionFrame, selectedButton, kFrameMargin);
    SelectChosenBall();
    if (unlockBallButton) unlockBallButton->AddListener([this] { UnlockBall(); });
}

void BallShopController::SetUpButtonSprite(Button* button) {
    if (ShopItem* item = GetShopItemFromButton(button)) shop::ShowPicture(button, item->unlockedItemSprite);
    Debug::Log("Unlocked item sprite name: " + shop::PictureName(button));
}

void BallShopController::SelectChosenBall() {
    std::string chosen = PlayerPrefs::GetString(GameConstants::BALL_MATERIAL, GameConstants::DEFAULT_BALL_MATERIAL);
    shop::MarkChosen(ballButtons, ballShopItems, chosen, ballItemDescription);
}

// Null when the button has no item. The pointer leads into ballShopItems, so adding items later
// can invalidate it.
ShopItem* BallShopController::GetShopItemFromButton(Button* button) {
    return shop::ItemAt(ballShopItems, shop::IndexOf(ballButtons, button));
}

// Empty in two cases: no item belongs to the selected button, or the look has no description.
std::optional<std::string> BallShopController::GetBallDescrText() {
    ShopItem* item = shop::ItemAt(ballShopItems, shop::IndexOf(ballButtons, selectedButton));
    return item ? item->description : std::nullopt;
}

void BallShopController::ButtonClicked(Button* button) {
    // Set first, because the frame and GetBallDescrText below both read it.
    selectedButton = button;
    shop::PlaceSelectionFrame(selectionFrame, selectedButton, kFrameMargin);
    shop::SetDescription(ballItemDescription, GetBallDescrText());
    if (unlockBallButton) unlockBallButton->interactable = true;
}

void BallShopController::SetNewBallMaterial() {
    ShopItem* item = shop::ItemAt(ballShopItems, shop::IndexOf(ballButtons, selectedButton));
    // Without an item the stored look stays untouched and nothing is saved.
    if (!item) return;
    PlayerPrefs::SetString(GameConstants::BALL_MATERIAL, item->materialName);
    PlayerPrefs::Save();
    Debug::Log("Ball look chosen: " + item->materialName);
}

// Storing comes first because SelectChosenBall reads the look back from the preferences; in the
// other order the old look would be marked.
void BallShopController::UnlockBall() {
    SetNewBallMaterial();
    SelectChosenBall();
}

}  // namespace game
