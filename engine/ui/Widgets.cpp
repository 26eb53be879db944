/*
 * Holds the behaviour of buttons, toggles, toggle groups and sliders. A toggle switched on makes
 * its group switch the others off, which comes back into SetIsOn for each of them.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

void Button::Click() {
    if (!interactable) return;
    // A listener may change the listeners (or leave the scene); call a copy.
    auto calls = listeners_;
    for (auto& f : calls) f();
}

void Toggle::Awake() {
    if (group && std::find(group->toggles.begin(), group->toggles.end(), this) == group->toggles.end())
        group->toggles.push_back(this);
    if (graphic) graphic->gameObject()->SetActive(isOn_);
}

void Toggle::OnDestroy() {
    if (group) std::erase(group->toggles, this);
}

void Toggle::SetIsOn(bool on, bool sendCallback) {
    if (on == isOn_) return;
    // The group's active toggle refuses to go off unless allowSwitchOff is set; settingUp_ lifts
    // this while NotifyOn clears the others.
    if (!on && group && !group->allowSwitchOff && group->ActiveToggle() == this && !group->settingUp_) return;
    isOn_ = on;
    if (graphic) graphic->gameObject()->SetActive(on);
    if (on && group) group->NotifyOn(this, sendCallback);
    if (sendCallback) Notify();
}

void Toggle::Notify() {
    auto calls = listeners_;
    for (auto& f : calls) f(isOn_);
}

void Toggle::OnClickInside() { SetIsOn(!isOn_); }

void ToggleGroup::NotifyOn(Toggle* chosen, bool sendCallback) {
    settingUp_ = true;
    // Loops over a copy because listeners run inside and may change the group's list.
    for (Toggle* t : std::vector<Toggle*>(toggles))
        if (t != chosen && t->isOn()) t->SetIsOn(false, sendCallback);
    settingUp_ = false;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : toggles)
        if (t->isOn()) return t;
    return nullptr;
}

void Slider::SetValue(float v) {
    // Clamping would let NaN through, so non-finite values become the minimum.
    if (!std::isfinite(v)) v = minValue;
    value_ = std::clamp(v, minValue, maxValue);
    if (fillImage) fillImage->fillAmount = maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

// Reapplied each frame so changes to the public range or fillImage reach the bar.
void Slider::Update() { SetValue(value_); }

}  // namespace engine
