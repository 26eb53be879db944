/*
 * Runs the platform panel and also supplies the chosen platform material to code outside the shop.
 * In the panel, buttons, items, picture fields and table entries share one order: Start builds the
 * items, ButtonClicked moves the selection, and UnlockPlatform stores it and marks the buttons
 * again. LoadChosenPlatformMaterial is static and needs no panel; it meets the rest only through
 * the stored preference and the table of looks.
 */
#include "game/shop/PlatformShopController.h"

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/core/GameConstants.h"
#include "game/shop/ShopPanel.h"

namespace game {
using namespace engine;

namespace {
constexpr float kFrameMargin = 10.0f;  // the selection's halo and ring round the look

// The material is held by reference, so it has to name a string that outlives the table; a null
// description means the look has none.
struct PlatformEntry {
    const std::string& material;
    const char* description;
};
// Serves two purposes: Start pairs it by index with PictureFields, and LoadChosenPlatformMaterial
// accepts only the materials listed here. A new look therefore needs an entry, a picture pair in
// the same position and a larger array size in both.
const std::array<PlatformEntry, 6>& Entries() {
    static const std::array<PlatformEntry, 6> entries{{
        {GameConstants::DEFAULT_PLATFORM_MATERIAL, nullptr},
        {GameConstants::RED_PLATFORM_MATERIAL, "Studded rubber tiles."},
        {GameConstants::STRIPED_PLATFORM_MATERIAL, "Diagonal stripes."},
        {GameConstants::BLACK_WHITE_PLATFORM_MATERIAL, "A chessboard to balance on."},
        {GameConstants::PINK_DOTS_PLATFORM_MATERIAL, "Polka dots."},
        {GameConstants::COLORFUL_PLATFORM_MATERIAL, "Confetti everywhere."},
    }};
    return entries;
}
}  // namespace

std::array<std::pair<PlatformShopController::Picture*, PlatformShopController::Picture*>, 6>
PlatformShopController::PictureFields() {
    return {{{&defaultPlatformUnlocked, &defaultPlatformChosen},
             {&redPlatformUnlocked, &redPlatformChosen},
             {&stripePlatformUnlocked, &stripePlatformChosen},
             {&blackWhitePlatformUnlocked, &blackWhitePlatformChosen},
             {&pinkDotsPlatformUnlocked, &pinkDotsPlatformChosen},
             {&colorfulPlatformUnlocked, &colorfulPlatformChosen}}};
}

// Fills the items before the buttons are set up, since each button finds its picture through its
// item. The stored look is marked after the normal pictures are shown, so that its chosen picture
// is not replaced by them.
void PlatformShopController::Start() {
    auto fields = PictureFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        ShopItem item(*fields[i].first, *fields[i].second, Entries()[i].material);
        if (Entries()[i].description) item.description = Entries()[i].description;
        platformShopItems.push_back(std::move(item));
    }
    for (Button* b : platformButtons) SetUpButtonSprite(b);
    selectedButton = platformButtons.empty() ? nullptr : platformButtons.front();
    shop::PlaceSelectionFrame(selectionFrame, selectedButton, kFrameMargin);
    SelectChosenPlatform();
    // The listener holds this component's address, so the component has to be alive whenever the
    // button is pressed.
    if (unlockBallButton) unlockBallButton->AddListener([this] { UnlockPlatform(); });
}

// A button without an item keeps the picture it has, and the name is logged either way.
void PlatformShopController::SetUpButtonSprite(Button* button) {
    if (ShopItem* item = GetShopItemFromButton(button)) shop::ShowPicture(button, item->unlockedItemSprite);
    Debug::Log(shop::PictureName(button));
}

// With nothing stored yet the default material counts as chosen, so the grey look is the one
// marked.
void PlatformShopController::SelectChosenPlatform() {
    std::string chosen =
        PlayerPrefs::GetString(GameConstants::PLATFORM_MATERIAL, GameConstants::DEFAULT_PLATFORM_MATERIAL);
    shop::MarkChosen(platformButtons, platformShopItems, chosen, platformItemDescription);
}

ShopItem* PlatformShopController::GetShopItemFromButton(Button* button) {
    return shop::ItemAt(platformShopItems, shop::IndexOf(platformButtons, button));
}

// Follows selectedButton, not the stored look, so the text can describe a look that has not been
// confirmed.
std::optional<std::string> PlatformShopController::GetPlatformDescrText() {
    ShopItem* item = shop::ItemAt(platformShopItems, shop::IndexOf(platformButtons, selectedButton));
    return item ? item->description : std::nullopt;
}

// Changes only what the panel shows; the preference stays as it was until UnlockPlatform runs.
void PlatformShopController::ButtonClicked(Button* button) {
    selectedButton = button;
    shop::PlaceSelectionFrame(selectionFrame, selectedButton, kFrameMargin);
    shop::SetDescription(platformItemDescription, GetPlatformDescrText());
    if (unlockBallButton) unlockBallButton->interactable = true;
}

void PlatformShopController::SetNewPlatformMaterial() {
    ShopItem* item = shop::ItemAt(platformShopItems, shop::IndexOf(platformButtons, selectedButton));
    if (item) PlayerPrefs::SetString(GameConstants::PLATFORM_MATERIAL, item->materialName);
    PlayerPrefs::Save();
}

// The look must be stored before the marking, which reads it back from the preferences. With no
// item selected, the earlier look is simply marked again.
void PlatformShopController::UnlockPlatform() {
    SetNewPlatformMaterial();
    SelectChosenPlatform();
}

// A stored value outside the table is never passed to the loader, so an outdated or foreign name
// falls back to the default.
std::shared_ptr<Material> PlatformShopController::LoadChosenPlatformMaterial() {
    std::string chosen =
        PlayerPrefs::GetString(GameConstants::PLATFORM_MATERIAL, GameConstants::DEFAULT_PLATFORM_MATERIAL);
    // Tells the two failures apart for the log: it stays false when no entry matches, and turns
    // true when an entry matches but its material does not load.
    bool shopLook = false;
    for (const auto& entry : Entries()) {
        if (entry.material != chosen) continue;
        if (auto m = Resources::LoadMaterial(chosen)) return m;
        shopLook = true;
        // The name has been found and its load has failed, so the remaining entries have nothing
        // to add.
        break;
    }
    if (shopLook) {
        Debug::Log("Platform material '" + chosen + "' could not be loaded (no " + Resources::Root() + "/materials/" +
                   chosen + ".mat); using " + GameConstants::DEFAULT_PLATFORM_MATERIAL);
    } else {
        Debug::Log("Platform material '" + chosen + "' is not a shop look; using " +
                   GameConstants::DEFAULT_PLATFORM_MATERIAL);
    }
    // Reached after either failure. The result is returned without the null test used above, so a
    // caller gets whatever loading the default gives.
    return Resources::LoadMaterial(GameConstants::DEFAULT_PLATFORM_MATERIAL);
}

}  // namespace game
