/*
 * Plays the sound and sparks of a power-up and shows how long its effect still lasts. Collected
 * reacts at once and adds an entry to acting_; Ended just plays the closing tone and leaves the
 * list alone. Update first drops the entries whose power-up is gone or no longer active, then
 * copies the remaining ones, oldest first, to the panel rows.
 */
#include "game/powerups/PowerupFeedbackController.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/render/SceneComponents.h"
#include "game/powerups/GameHelper.h"
#include "game/screens/SoundController.h"
#include "game/screens/SoundMix.h"

namespace game {
using namespace engine;

namespace {
const std::vector<glm::vec4> kGoodSparks = {{1.0f, 0.85f, 0.25f, 1}, {1, 1, 1, 1}, {0.45f, 0.95f, 1.0f, 1},
                                            {0.6f, 1.0f, 0.5f, 1}};
const std::vector<glm::vec4> kBadSparks = {{1.0f, 0.3f, 0.3f, 1}, {0.75f, 0.35f, 1.0f, 1}, {1.0f, 0.6f, 0.6f, 1}};
}  // namespace

void PowerupFeedbackController::Awake() {
    // The reserved capacity doubles as the limit in Collected, which adds an entry just while
    // there is room. Awake therefore has to run first: an unreserved list has no room and would
    // take no entry.
    acting_.reserve(16);
    for (const Row& r : rows)
        if (r.root) r.root->SetActive(false);
}

void PowerupFeedbackController::Play(AudioSource* source, float volume) {
    // A missing source is skipped silently; a missing SoundController counts as sound switched on.
    if (!source || (sound && !sound->isSoundOn)) return;
    source->SetVolume(volume);
    source->Play();
}

void PowerupFeedbackController::Collected(GameHelper& helper) {
    const bool good = helper.HelpsThePlayer();
    Play(good ? collectGood : collectBad, mix::POWERUP);
    if (burst) {
        burst->transform().SetPosition(helper.transform().position());
        burst->startColors = good ? kGoodSparks : kBadSparks;
        burst->Stop();
        burst->Play();
    }
    Acting a;
    a.helper = helper.ref<GameHelper>();
    // totalTimeActive is read again in Update as the time left, so the full length has to be saved
    // now. The floor of 0.01 keeps the bar's division away from zero.
    a.total = std::max(helper.totalTimeActive, 0.01f);
    if (auto* picture = helper.gameObject()->GetComponent<SpriteRenderer>()) a.icon = picture->sprite;
    if (acting_.size() < acting_.capacity()) acting_.push_back(std::move(a));
}

void PowerupFeedbackController::Ended(GameHelper&) { Play(effectEnd, mix::POWERUP_END); }

int PowerupFeedbackController::shownRows() const {
    int n = 0;
    for (const Row& r : rows) n += r.root && r.root->activeSelf() ? 1 : 0;
    return n;
}

void PowerupFeedbackController::Update() {
    // Power-ups whose effect is over (or that a fall removed) leave the list.
    acting_.erase(std::remove_if(acting_.begin(), acting_.end(),
                                 [](const Acting& a) {
                                     GameHelper* h = a.helper.get();
                                     // The null test must come first, as the other two go through
                                     // the pointer. A collected power-up must also have isActive
                                     // set by the next Update, or its row never shows.
                                     return !h || h->gameObject()->IsDestroyed() || !h->isActive;
                                 }),
                  acting_.end());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (!r.root) continue;
        // Row i stands for entry i, so later entries move up when an earlier one ends, and entries
        // beyond the last row wait unseen for a free one.
        const bool show = i < acting_.size();
        if (r.root->activeSelf() != show) r.root->SetActive(show);
        if (!show) continue;
        const Acting& a = acting_[i];
        const float left = std::max(0.0f, a.helper->totalTimeActive);
        if (r.icon && r.icon->sprite != a.icon) r.icon->sprite = a.icon;
        // With a total of 5 and 2 seconds left the bar is filled to 0.4 and the text reads "2.0".
        if (r.bar) r.bar->fillAmount = std::clamp(left / a.total, 0.0f, 1.0f);
        if (r.time) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(left));
            if (r.time->text != buf) r.time->text = buf;
        }
    }
}

}  // namespace game
