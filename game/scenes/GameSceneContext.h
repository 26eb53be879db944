#pragma once
// What the "Game" scene's builder has made, handed to the builders of each subsystem's part of
// the scene (environment, screens, power-ups, weather, services), which add their objects and
// wire their components to these.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/ui/Widgets.h"

namespace game {

class SoundController;
class MenuGameController;

struct GameSceneContext {
    engine::Scene* scene = nullptr;
    engine::GameObject* camera = nullptr;        // "Main Camera"
    engine::GameObject* light = nullptr;         // "Directional Light"
    engine::GameObject* backgroundCanvas = nullptr;  // drawn behind the 3D scene
    engine::Image* background = nullptr;         // "Background", the full-screen picture
    engine::GameObject* ball = nullptr;          // "Ball"
    std::vector<engine::GameObject*> platforms;  // level order, all inactive
    std::shared_ptr<engine::PhysicsMaterial> boardSurface;  // the one all platforms share
    engine::GameObject* scoringSystem = nullptr; // "ScoringSystem"
    engine::GameObject* scoresController = nullptr;
    engine::GameObject* uiHandler = nullptr;     // "UIHandler"
    engine::GameObject* levelDeterminer = nullptr;
    engine::GameObject* gameHelperCreator = nullptr;
    engine::GameObject* phenomenonCreator = nullptr;
    engine::GameObject* playGames = nullptr;
    engine::GameObject* menuController = nullptr;
    MenuGameController* menu = nullptr;
    SoundController* sound = nullptr;
    engine::GameObject* canvas = nullptr;        // the UI canvas (sorting order 0)
    engine::GameObject* safeArea = nullptr;      // inside the canvas, fitted to the safe area
    engine::GameObject* mainMenuPanel = nullptr;
    engine::GameObject* gamePanel = nullptr;
    engine::GameObject* continuePanel = nullptr;
    engine::GameObject* continueCard = nullptr;  // the card on the continue panel
    engine::GameObject* settingsPanel = nullptr; // inactive; its content area is settingsContent
    engine::GameObject* settingsContent = nullptr;
    engine::Button* continueButton = nullptr;
    engine::Button* finishButton = nullptr;
    engine::Text* windSizeText = nullptr;
    engine::Image* windImage = nullptr;
};

// Each subsystem's additions to the "Game" scene (one file each, next to this one).
void BuildWindContent(GameSceneContext& ctx);
void BuildEnvironmentContent(GameSceneContext& ctx);
void BuildScreensContent(GameSceneContext& ctx);
void BuildPowerupContent(GameSceneContext& ctx);
void BuildWeatherContent(GameSceneContext& ctx);
void BuildServicesContent(GameSceneContext& ctx);
void BuildSoundContent(GameSceneContext& ctx);  // after the weather and environment: it listens to them
void BuildFeedbackContent(GameSceneContext& ctx);

// A sound on its own child object, named after it.
engine::AudioSource* MakeSoundSource(engine::Scene& s, engine::GameObject* parent, const std::string& name,
                                     const std::string& clip);
// The menu's music, for every scene that shows a menu.
engine::AudioSource* MakeMenuMusic(engine::Scene& s, engine::GameObject* parent);

}  // namespace game
