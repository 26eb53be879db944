#pragma once
// Starts one weather phenomenon at a time during play. It waits a random 6 to 10 seconds of
// active play, picks a template from a list whose eligible part grows with the level, makes the
// phenomenon's object and hands it the platform, the in-game panel and the phenomenon label.
// The phenomenon ends itself by destroying its object; only then does the next wait count down.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

namespace game {

class PhenomenonCreator : public engine::Component {
public:
    static constexpr double MIN_TIME_NEW_PHENOMENON = 6.0;
    static constexpr double MAX_TIME_NEW_PHENOMENON = 10.0;  // exclusive

    // Set in the scene. The last templates of the list are the ones left out at low levels.
    std::vector<engine::Template> phenomenonTemplates;
    std::vector<engine::GameObjectRef> objectsToDisableAtStart;  // emitters whose emission goes off at start
    engine::GameObjectRef gamePanel;
    engine::Ref<engine::Text> phenomenonText;
    engine::GameObjectRef levelDeterminer;  // carries LevelDeterminer

    // "Creative" as in creating: true while the creator may start phenomena (during play).
    bool isCreativeActive = false;
    engine::GameObjectRef platform; // the active platform, written at every play start

    bool isAnyPhenomenonActive = false;
    double nextPhenomenonGeneratedAfter = 0.0;  // seconds of active play before the next one
    engine::GameObjectRef activePhenomenon;
    engine::Rng random;

    void Start() override;
    void Update() override;

    // Ends the running phenomenon, if there is one.
    void DeleteActivePhenomenon();
    // The level-dependent random pick; an empty template when the list is empty.
    engine::Template GetPhenomenon();
    void DisableObjects(const std::vector<engine::GameObjectRef>& objects);
    double GenerateRandomNumber(double min, double max);

    // How many templates, counted from the front of a list of `count`, can come at `level`.
    static int PoolSize(int level, int count);
};

}  // namespace game
