#pragma once
// Drops collectable power-ups ("game helpers" in the code's names) during play: waits a random 7 to 15 seconds of counting play,
// makes a power-up from a random template and hands it the active platform. It holds the next
// one back only while the newest one reports that its effect is running. Also owns the tray of
// power-up icons on the in-game panel.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace game {

class AbstractGameHelper;

class GameHelperCreator : public engine::Component {
public:
    static constexpr double MIN_TIME_NEW_HELP = 7.0;
    static constexpr double MAX_TIME_NEW_HELP = 15.0;

    bool isCreatorActive = false;           // switched on during play
    engine::GameObjectRef activePlatform;   // handed to every new power-up
    std::vector<engine::Template> gameHelperTemplates;
    engine::GameObjectRef activeHelperPanel;  // the tray; its images are the icon slots

    bool isAnyHelperActive = false;        // waiting for the newest power-up's effect to end
    double nextHelperGeneratedAfter = 0.0;  // seconds of counting play left
    engine::GameObjectRef activeHelper;    // the newest power-up

    void Start() override;
    void Update() override;

    // Undoes and removes the newest power-up, if its object still exists (the ball fell).
    void DeleteActiveHelper();

    const engine::Template* GetRandomHelper();
    double GenerateRandomNumber(double min, double max);

    // The tray.
    std::vector<engine::Image*> GetActiveHelperImages() const;
    void SetUpActiveHelperImages();
    engine::Image* GetFirstAvailableFreeImageSlot() const;
    // Shows the picture in the first free slot; with every slot taken, the icon put in longest
    // ago gives its slot to the new one.
    void InsertSpriteAtFirstAvailablePosition(const std::shared_ptr<engine::Texture>& sprite);
    // Takes away the icon put in most recently (the last slot holding a picture when the tray was
    // filled by other means).
    void RemoveLastInsertedHelperImage();
    std::shared_ptr<engine::Texture> GetSpriteBasedOnHelperObject(const engine::GameObject& helper) const;

private:
    static AbstractGameHelper* HelperOn(const engine::GameObjectRef& o);
    static void ClearSlot(engine::Image& slot);
    engine::Rng random_;
    std::vector<engine::Ref<engine::Image>> insertedSlots_;  // oldest first
};

}  // namespace game
