#pragma once
// Small builders for the game's UI: canvases, panels, labels, buttons and icon buttons in the
// game's look (rounded, bold, white text with a soft shadow).
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace game::ui {

// The game's palette.
inline constexpr glm::vec4 kAccent{1.0f, 0.72f, 0.16f, 1.0f};     // tap-to-play, continue
inline constexpr glm::vec4 kAccentDark{0.93f, 0.36f, 0.18f, 1.0f};
inline constexpr glm::vec4 kCard{0.09f, 0.11f, 0.2f, 1.0f};  // opaque: nothing behind reads as on it
inline constexpr glm::vec4 kDim{0.02f, 0.03f, 0.08f, 0.78f};
inline constexpr glm::vec4 kWhite{1, 1, 1, 1};
inline constexpr glm::vec4 kSoftWhite{1, 1, 1, 0.75f};
inline constexpr glm::vec4 kShadow{0, 0, 0, 0.45f};
// Every label is outlined in a deep navy, so white, green or red text reads on any sky.
inline constexpr glm::vec4 kOutline{0.04f, 0.05f, 0.12f, 0.9f};
inline constexpr float kOutlineWidth = 0.05f;

engine::GameObject* MakeCanvas(engine::Scene& s, const std::string& name, int sortingOrder, bool behindScene = false);
// A full-size child (optionally inside the safe area).
engine::GameObject* MakePanel(engine::Scene& s, const std::string& name, engine::GameObject* parent,
                              bool safeArea = false);
engine::GameObject* MakeRect(engine::Scene& s, const std::string& name, engine::GameObject* parent, glm::vec2 anchor,
                             glm::vec2 pos, glm::vec2 size);
engine::Image* MakeImage(engine::Scene& s, const std::string& name, engine::GameObject* parent, glm::vec2 anchor,
                         glm::vec2 pos, glm::vec2 size, glm::vec4 color, const std::string& sprite = "",
                         float cornerRadius = 0.0f);
engine::Text* MakeLabel(engine::Scene& s, const std::string& name, engine::GameObject* parent, glm::vec2 anchor,
                        glm::vec2 pos, glm::vec2 size, const std::string& text, float fontSize, bool bold = true,
                        glm::vec4 color = kWhite, engine::HAlign align = engine::HAlign::Center);
// A rounded button with a caption.
engine::Button* MakeButton(engine::Scene& s, const std::string& name, engine::GameObject* parent, glm::vec2 anchor,
                           glm::vec2 pos, glm::vec2 size, const std::string& caption, glm::vec4 color,
                           float fontSize = 34.0f);
// A round button with a white icon.
engine::Button* MakeIconButton(engine::Scene& s, const std::string& name, engine::GameObject* parent,
                               glm::vec2 anchor, glm::vec2 pos, float size, const std::string& icon,
                               glm::vec4 color);

// Every scene's screen: the event system, the "Canvas" and the "SafeArea" panel inside it.
struct ScreenRoot {
    engine::GameObject* canvas = nullptr;
    engine::GameObject* safeArea = nullptr;
};
ScreenRoot MakeScreenRoot(engine::Scene& s);

// The full-screen "Background" picture on the "BackgroundCanvas" drawn behind the 3D scene.
engine::Image* MakeBackground(engine::Scene& s, std::shared_ptr<engine::Texture> picture);

}  // namespace game::ui

namespace game {
class SoundController;
// The scene's "SoundController": button clicks follow the stored sound switch.
SoundController* MakeClickSound(engine::Scene& s);
}  // namespace game
