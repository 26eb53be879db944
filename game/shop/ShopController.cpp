/*
 * Switches between shop pages and leads back to the game scene. Start connects the buttons, and
 * each paging step hides the current page, moves activePanelIndex and shows the new one. Start
 * changes no page's visibility, so the scene has to begin with page 0 active and the others
 * inactive.
 */
#include "game/shop/ShopController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/core/GameConstants.h"
#include "game/screens/SceneTransition.h"

namespace game {
using namespace engine;

void ShopController::Start() {
    activePanelIndex = 0;
    if (left) left->AddListener([this] { GoToLeft(); });
    if (right) right->AddListener([this] { GoToRight(); });
    HideOrShowDescriptions();
    if (backButton) backButton->AddListener([this] { GoToMainMenu(); });
}

void ShopController::ShowPanel(int index, bool show) {
    if (index < 0 || index >= static_cast<int>(panels.size())) return;
    // An empty reference is skipped, yet the callers still move the index, so paging continues
    // past a page that is gone.
    if (GameObject* page = panels[static_cast<size_t>(index)].get()) page->SetActive(show);
}

void ShopController::GoToRight() {
    int count = static_cast<int>(panels.size());
    if (count == 0) return;
    ShowPanel(activePanelIndex, false);
    // With three pages the index runs 0, 1, 2 and then 3 % 3 = 0.
    activePanelIndex = (activePanelIndex + 1) % count;
    ShowPanel(activePanelIndex, true);
}

void ShopController::GoToLeft() {
    int count = static_cast<int>(panels.size());
    if (count == 0) return;
    ShowPanel(activePanelIndex, false);
    // Zero is handled separately because -1 % count is -1 in C++, not the last page.
    activePanelIndex = activePanelIndex == 0 ? count - 1 : activePanelIndex - 1;
    ShowPanel(activePanelIndex, true);
}

// The labels stay where they are; only their text is not drawn.
void ShopController::HideOrShowDescriptions() {
    if (ballDescription) ballDescription->enabled = false;
    if (platformDescription) platformDescription->enabled = false;
}

void ShopController::GoToMainMenu() {
    Debug::Log("Go to main menu");
    // Both the object and its SceneTransition component may be absent; either case leads to the
    // direct load below.
    auto* transition = sceneTransition ? sceneTransition->GetComponent<SceneTransition>() : nullptr;
    if (transition) {
        StartCoroutine(transition->LoadScene(GameConstants::GAME_SCENE));
    } else {
        // Without the curtain the way back still works: load the menu at once.
        SceneManager::LoadSceneAsync(GameConstants::GAME_SCENE);
    }
}

}  // namespace game
