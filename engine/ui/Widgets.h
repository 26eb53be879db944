#pragma once
// The UI widgets: images, text labels, buttons, toggles (with choose-one groups) and a slider.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace engine {

// Something drawn in the UI; the pointer hits the topmost graphic with raycastTarget set.
class Graphic : public Component {
public:
    glm::vec4 color{1, 1, 1, 1};
    bool raycastTarget = true;
};

class Image : public Graphic {
public:
    std::shared_ptr<Texture> sprite;   // null: a plain coloured rectangle
    float cornerRadius = 0.0f;         // canvas units
    bool preserveAspect = false;       // fits the picture inside its rect (letterboxed)
    bool cover = false;                // fills its rect, cropping the picture's overflow, never stretching
    float rotation = 0.0f;             // degrees, clockwise on screen
    float fillAmount = 1.0f;           // 0..1, fills from the left (progress bars)
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 32.0f;            // canvas units
    bool bold = false;
    HAlign alignment = HAlign::Center;
    VAlign verticalAlignment = VAlign::Middle;
    glm::vec4 shadowColor{0, 0, 0, 0}; // alpha 0: no shadow
    glm::vec4 outlineColor{0, 0, 0, 0};// alpha 0: no outline
    float outlineWidth = 0.0f;         // of the font size (0.05: a twentieth of it)

    // The drawn size, worked out again only when the text, size or width changes (UiRenderer).
    std::string fittedText_;
    glm::vec2 fittedFor_{-1.0f};
    float fittedSize_ = 0.0f;
};

class Selectable : public Component {
public:
    bool interactable = true;
    Image* targetGraphic = nullptr;    // tinted by state
    glm::vec4 normalColor{1, 1, 1, 1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    glm::vec4 focusedColor{1.08f, 1.08f, 1.08f, 1};  // keyboard focus: a little brighter, with a ring
    bool isPressed() const { return pressed_; }
    bool isFocused() const { return focused_; }
    void SetFocused(bool f) { focused_ = f; }

    // The frame in which it last came on screen. A press in that very frame went down on the
    // picture before it, so it is not a press on this widget.
    void OnEnable() override { shownInFrame_ = Time::frameCount; }
    long long shownInFrame() const { return shownInFrame_; }

    // Pointer events, sent by the event system.
    virtual void OnPointerDown() { pressed_ = true; }
    virtual void OnPointerUp(bool inside) { pressed_ = false; if (inside && interactable) OnClickInside(); }
    virtual void OnClickInside() {}

protected:
    bool pressed_ = false;
    bool focused_ = false;
    long long shownInFrame_ = -1;
};

class Button : public Selectable {
public:
    void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    void Click();  // what a tap does: calls every listener (if interactable)
    void OnClickInside() override { Click(); }

private:
    std::vector<std::function<void()>> listeners_;
};

class ToggleGroup;

class Toggle : public Selectable {
public:
    ToggleGroup* group = nullptr;
    Graphic* graphic = nullptr;  // the check mark, shown while on

    bool isOn() const { return isOn_; }
    // Sets the value; listeners hear a change (sendCallback false: silent, for set-up).
    void SetIsOn(bool on, bool sendCallback = true);
    void AddListener(std::function<void(bool)> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    void OnClickInside() override;
    void Awake() override;
    void OnDestroy() override;

private:
    void Notify();
    bool isOn_ = false;
    std::vector<std::function<void(bool)>> listeners_;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    std::vector<Toggle*> toggles;
    // `chosen` has just been switched on: the others switch off, reporting before it does.
    void NotifyOn(Toggle* chosen, bool sendCallback);
    Toggle* ActiveToggle() const;

private:
    friend class Toggle;
    bool settingUp_ = false;  // switching the others off: a group may briefly have none on
};

class Slider : public Component {
public:
    Image* fillImage = nullptr;        // its fillAmount follows the value
    Image* background = nullptr;
    float minValue = 0.0f, maxValue = 1.0f;
    float value() const { return value_; }
    void SetValue(float v);
    void Update() override;

private:
    float value_ = 0.0f;
};

}  // namespace engine
