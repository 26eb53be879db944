#include "game/screens/PauseGame.h"

#include "engine/input/Input.h"

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/MenuGameController.h"
#include "game/core/PlatformController.h"

namespace game {
using namespace engine;

namespace {
// The pause button that hears the app go to the background: the one of the scene shown now.
Ref<PauseGame> gFocusListener;

// Installed once as the application's focus handler; keeps any handler that was there before.
struct FocusDispatch {
    std::function<void(bool)> previous;
    void operator()(bool toBackground) const {
        if (previous) previous(toBackground);
        if (PauseGame* p = gFocusListener.get()) p->OnFocusChanged(toBackground);
    }
};
}  // namespace

void PauseGame::Start() {
    if (pauseButton) pauseButton->AddListener([this] { Pause(); });
    isPaused = false;
    if (!Application::onFocusChanged.target<FocusDispatch>())
        Application::onFocusChanged = FocusDispatch{Application::onFocusChanged};
    gFocusListener = ref<PauseGame>();
    ShowState();
}

void PauseGame::OnDestroy() {
    if (gFocusListener.get() == this) gFocusListener = nullptr;
}

bool PauseGame::IsGameRunning() const { return pauseButton && pauseButton->gameObject()->activeInHierarchy(); }

void PauseGame::Pause() {
    if (auto* menu = menuAndGameController ? menuAndGameController->GetComponent<MenuGameController>() : nullptr)
        platform = menu->platform;
    auto* platformController = platform ? platform->GetComponent<PlatformController>() : nullptr;
    bool wasPaused = isPaused;
    isPaused = !isPaused;
    if (!wasPaused) {
        Time::timeScale = 0.0f;
        if (platformController) platformController->isPaused = true;
    } else {
        Time::timeScale = 1.0f;
        if (platformController) platformController->isPaused = false;
    }
    ShowState();
    PlayerPrefs::Save();
}

void PauseGame::OnFocusChanged(bool toBackground) {
    // Only a game in play is paused; coming back leaves it paused until the player resumes.
    if (toBackground && !isPaused && IsGameRunning()) Pause();
}

void PauseGame::Update() {
    // The play screen went away while paused (the ball fell in the very frame of the pause): the
    // continue panel and the scene change after it run on game time, so give time back, or the
    // finish button would never reach the game-over screen. The continue panel has already
    // stopped the platform; play that resumes from it starts unpaused.
    if (isPaused && !IsGameRunning()) {
        isPaused = false;
        Time::timeScale = 1.0f;
        ShowState();
    }
    // Escape (a phone's back key) pauses and resumes the running game like the button.
    if (IsGameRunning() && engine::Input::GetKeyDown(engine::KeyCode::Escape)) Pause();
}

void PauseGame::ShowState() {
    if (pauseIcon) {
        const auto& sprite = isPaused ? resumeSprite : pauseSprite;
        if (sprite) pauseIcon->sprite = sprite;
    }
    if (pausedLabel) pausedLabel->SetActive(isPaused);
}

}  // namespace game
