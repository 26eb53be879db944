/*
 * Spawns random power-ups after random delays and manages the icons of the tray. Update holds the
 * countdown while the latest power-up is acting; otherwise it counts down, instantiates a
 * template, hands it the active platform and draws the next delay. In the tray a slot without a
 * sprite counts as free, and the inserted slots are remembered from oldest to newest, so the
 * oldest icon can give way and the newest can be taken out first.
 */
#include "game/powerups/GameHelperCreator.h"

#include <algorithm>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "game/powerups/AbstractGameHelper.h"

namespace game {
using namespace engine;

AbstractGameHelper* GameHelperCreator::HelperOn(const GameObjectRef& o) {
    return o ? o->GetComponent<AbstractGameHelper>() : nullptr;
}

void GameHelperCreator::Start() {
    isAnyHelperActive = false;
    nextHelperGeneratedAfter = GenerateRandomNumber(MIN_TIME_NEW_HELP, MAX_TIME_NEW_HELP);
}

void GameHelperCreator::Update() {
    if (!isCreatorActive) return;
    if (isAnyHelperActive) {
        AbstractGameHelper* helper = HelperOn(activeHelper);
        // A power-up that is not yet collected is not active, so the flag set at the spawn drops
        // here and the countdown goes on. One that has been removed counts as inactive too.
        isAnyHelperActive = helper && helper->IsHelperActive();
        return;
    }
    nextHelperGeneratedAfter -= static_cast<double>(Time::deltaTime);
    if (nextHelperGeneratedAfter >= 0.0) return;
    const Template* tmpl = GetRandomHelper();
    if (!tmpl || !*tmpl) return;  // nothing to drop: keep counting below zero, harmlessly
    isAnyHelperActive = true;
    GameObject* made = scene().Instantiate(*tmpl);
    activeHelper = made ? made->ref() : GameObjectRef{};
    if (AbstractGameHelper* helper = HelperOn(activeHelper)) helper->SetPlatform(activePlatform);
    nextHelperGeneratedAfter = GenerateRandomNumber(MIN_TIME_NEW_HELP, MAX_TIME_NEW_HELP);
}

void GameHelperCreator::DeleteActiveHelper() {
    if (!activeHelper) return;
    // The effect is undone before the removal, because a destroyed power-up no longer reaches its
    // own expiry step.
    if (AbstractGameHelper* helper = HelperOn(activeHelper)) helper->ReturnToStartPhase();
    scene().Destroy(activeHelper.get());
}

const Template* GameHelperCreator::GetRandomHelper() {
    if (gameHelperTemplates.empty()) return nullptr;
    int i = random_.Range(0, static_cast<int>(gameHelperTemplates.size()));
    // Points into the template list, so it has to be used before that list changes.
    return &gameHelperTemplates[static_cast<std::size_t>(i)];
}

double GameHelperCreator::GenerateRandomNumber(double min, double max) {
    return min + (max - min) * random_.NextDouble();
}

// The tray.

std::vector<Image*> GameHelperCreator::GetActiveHelperImages() const {
    std::vector<Image*> images;
    if (!activeHelperPanel) return images;
    // The panel itself, then its active descendants in hierarchy order; whether the in-game
    // panel around the tray is shown right now does not matter.
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (auto* img = o.GetComponent<Image>()) images.push_back(img);
        for (Transform* child : o.transform().children())
            if (child->gameObject()->activeSelf() && !child->gameObject()->IsDestroyed()) walk(*child->gameObject());
    };
    walk(*activeHelperPanel);
    return images;
}

// The missing sprite marks the slot as free; zero alpha hides the white rectangle that would
// otherwise remain.
void GameHelperCreator::ClearSlot(Image& slot) {
    slot.color = {1, 1, 1, 0};
    slot.sprite = nullptr;
}

void GameHelperCreator::SetUpActiveHelperImages() {
    for (Image* slot : GetActiveHelperImages()) ClearSlot(*slot);
    insertedSlots_.clear();
}

Image* GameHelperCreator::GetFirstAvailableFreeImageSlot() const {
    for (Image* slot : GetActiveHelperImages())
        if (!slot->sprite) return slot;
    return nullptr;
}

void GameHelperCreator::InsertSpriteAtFirstAvailablePosition(const std::shared_ptr<Texture>& sprite) {
    Debug::Log("Inserting sprite: " + (sprite ? sprite->name : std::string()));
    if (!sprite) return;  // no picture to show: an empty white box would only puzzle the player
    // Forget slots that were emptied or replaced by other means.
    std::erase_if(insertedSlots_, [](const Ref<Image>& s) { return !s || !s->sprite; });
    Image* slot = GetFirstAvailableFreeImageSlot();
    if (!slot) {
        // A full tray: the icon put in longest ago gives way; without one of ours, the first slot.
        if (!insertedSlots_.empty()) {
            // With slots 1, 2 and 3 filled in that order, slot 1 is reused and the order becomes
            // 2, 3, 1.
            slot = insertedSlots_.front().get();
            insertedSlots_.erase(insertedSlots_.begin());
        } else {
            auto images = GetActiveHelperImages();
            if (images.empty()) return;
            slot = images.front();
        }
    }
    slot->color = {1, 1, 1, 1};
    slot->sprite = sprite;
    // A slot may stand in the list only once, at its newest place; a second entry would upset the
    // order of removal.
    std::erase_if(insertedSlots_, [slot](const Ref<Image>& s) { return s.get() == slot; });
    insertedSlots_.push_back(slot->ref<Image>());
}

void GameHelperCreator::RemoveLastInsertedHelperImage() {
    // Drops dead and emptied entries first, so the last entry can be dereferenced and really shows
    // an icon.
    std::erase_if(insertedSlots_, [](const Ref<Image>& s) { return !s || !s->sprite; });
    if (!insertedSlots_.empty()) {
        ClearSlot(*insertedSlots_.back());
        insertedSlots_.pop_back();
        return;
    }
    // Without a remembered slot, the filled one furthest down the hierarchy is cleared; an empty
    // tray stays as it is.
    auto images = GetActiveHelperImages();
    for (auto it = images.rbegin(); it != images.rend(); ++it)
        if ((*it)->sprite) {
            ClearSlot(**it);
            return;
        }
}

std::shared_ptr<Texture> GameHelperCreator::GetSpriteBasedOnHelperObject(const GameObject& helper) const {
    // The whole name has to match; any other name gets the last picture.
    if (helper.name == "PlatformWidener") return Resources::LoadSprite("greenarrow");
    if (helper.name == "PlatformNarrower") return Resources::LoadSprite("redarrow");
    return Resources::LoadSprite("MenuIcons/redarrow.png");
}

}  // namespace game
