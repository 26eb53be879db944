#pragma once
// The contract of a weather phenomenon (rain, snow, fog, earthquake, lightning, hurricane).
// PhenomenonCreator makes the phenomenon's object from a template and, in the same frame, calls
// SetPlatform, SetGamePanel, SetPhenomenonText and SetActivated on it. The phenomenon then runs
// itself: it begins on its first frame (the earthquake, lightning and hurricane wait for the
// in-game panel to be shown), undoes its effect when its time is up and destroys its own object.
// Deactivate ends it at once the same way.
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

// Thrown by an operation a phenomenon kind does not support (SetPhenomenonImage on the
// earthquake, lightning and hurricane). Nothing in the game calls those operations.
class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Phenomenon {
public:
    virtual ~Phenomenon() = default;

    virtual void SetGamePanel(engine::GameObjectRef gamePanel) = 0;
    virtual engine::GameObjectRef GetGamePanel() const = 0;
    virtual void SetPhenomenonText(engine::Ref<engine::Text> text) = 0;
    virtual engine::Ref<engine::Text> GetPhenomenonText() const = 0;
    // isActivated = true.
    virtual void SetActivated() = 0;
    // A picture for the phenomenon. Rain, snow and fog ignore it; the others throw
    // NotImplementedError.
    virtual void SetPhenomenonImage(std::shared_ptr<engine::Texture> sprite) = 0;
    virtual void SetPlatform(engine::GameObjectRef platform) = 0;
    // Ends the phenomenon now: its effect is undone and its object destroyed.
    virtual void Deactivate() = 0;
};

// The shape rain, snow and fog share: they keep the in-game panel and ignore the label, the
// picture and the platform.
class QuietPhenomenon : public engine::Component, public Phenomenon {
public:
    engine::GameObjectRef gamePanel;
    bool isActivated = false;

    void SetGamePanel(engine::GameObjectRef panel) override { gamePanel = std::move(panel); }
    engine::GameObjectRef GetGamePanel() const override { return gamePanel; }
    void SetPhenomenonText(engine::Ref<engine::Text>) override {}
    engine::Ref<engine::Text> GetPhenomenonText() const override { return {}; }
    void SetActivated() override { isActivated = true; }
    void SetPhenomenonImage(std::shared_ptr<engine::Texture>) override {}
    void SetPlatform(engine::GameObjectRef) override {}
};

// The shape the earthquake, lightning and hurricane share: they wait for the in-game panel, keep
// the phenomenon label, play a sound from their own object and take no picture.
class LoudPhenomenon : public engine::Component, public Phenomenon {
public:
    engine::GameObjectRef gamePanel;
    engine::Ref<engine::Text> phenomenonText;
    engine::AudioSource* audio = nullptr;  // on the phenomenon's own object
    bool isActivated = false;

    void SetGamePanel(engine::GameObjectRef panel) override { gamePanel = std::move(panel); }
    engine::GameObjectRef GetGamePanel() const override { return gamePanel; }
    void SetPhenomenonText(engine::Ref<engine::Text> text) override { phenomenonText = std::move(text); }
    engine::Ref<engine::Text> GetPhenomenonText() const override { return phenomenonText; }
    void SetActivated() override { isActivated = true; }
    // Throws NotImplementedError naming the kind.
    [[noreturn]] void SetPhenomenonImage(std::shared_ptr<engine::Texture>) override;

protected:
    explicit LoudPhenomenon(std::string kind) : kind_(std::move(kind)) {}

private:
    std::string kind_;
};

namespace weather {

// The stored sound switch (1 = on, the default when absent).
bool IsSoundOn();
// True when the in-game panel exists and is shown.
bool IsShown(const engine::GameObjectRef& panel);
// Hides the phenomenon text label, if there is one.
void SwitchOff(const engine::Ref<engine::Text>& label);

}  // namespace weather
}  // namespace game
