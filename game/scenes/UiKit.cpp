/*
 * Builds the UI objects the scenes are assembled from, each helper resting on a simpler one.
 * MakeRect creates a placed object, MakeImage and MakeLabel put a graphic on it, and the two
 * button builders stack several images under one Button. The builders return the new object or
 * component, so a caller can adjust it afterwards and add its own listeners; none are attached
 * here. MakeScreenRoot and MakeBackground supply the canvases, at sorting orders 0 and -10.
 */
#include "game/scenes/UiKit.h"

#include "engine/audio/AudioSource.h"
#include "engine/resources/Resources.h"
#include "engine/ui/EventSystem.h"
#include "game/screens/SoundController.h"

namespace game::ui {
using namespace engine;

GameObject* MakeCanvas(Scene& s, const std::string& name, int sortingOrder, bool behindScene) {
    GameObject* o = s.CreateGameObject(name);
    o->layer = 5;  // UI
    auto* c = o->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    c->behindScene = behindScene;
    o->AddComponent<RectTransform>();
    return o;
}

// Takes no position or size, because the rectangle is stretched over the parent.
GameObject* MakePanel(Scene& s, const std::string& name, GameObject* parent, bool safeArea) {
    GameObject* o = s.CreateGameObject(name, parent);
    o->layer = 5;
    o->AddComponent<RectTransform>()->Stretch();
    if (safeArea) o->AddComponent<SafeArea>();
    return o;
}

GameObject* MakeRect(Scene& s, const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                     glm::vec2 size) {
    GameObject* o = s.CreateGameObject(name, parent);
    o->layer = 5;
    o->AddComponent<RectTransform>()->At(anchor, pos, size);
    return o;
}

Image* MakeImage(Scene& s, const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                 glm::vec2 size, glm::vec4 color, const std::string& sprite, float cornerRadius) {
    GameObject* o = MakeRect(s, name, parent, anchor, pos, size);
    auto* img = o->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = cornerRadius;
    // With no name given the image stays a plain shape in its colour and corner radius; a caller
    // may still set the sprite later, as MakeBackground does.
    if (!sprite.empty()) img->sprite = Resources::LoadSprite(sprite);
    return img;
}

Text* MakeLabel(Scene& s, const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                glm::vec2 size, const std::string& text, float fontSize, bool bold, glm::vec4 color, HAlign align) {
    GameObject* o = MakeRect(s, name, parent, anchor, pos, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->bold = bold;
    t->color = color;
    t->alignment = align;
    // Shadow and outline are not parameters: a label that needs others must have them changed on
    // the returned Text.
    t->shadowColor = kShadow;
    t->outlineColor = kOutline;
    t->outlineWidth = kOutlineWidth;
    return t;
}

Button* MakeButton(Scene& s, const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                   glm::vec2 size, const std::string& caption, glm::vec4 color, float fontSize) {
    // A radius of half the height gives fully round ends: 42 for a button 84 high.
    Image* img = MakeImage(s, name, parent, anchor, pos, size, color, "", size.y * 0.5f);
    auto* b = img->gameObject()->AddComponent<Button>();
    b->targetGraphic = img;
    // A darker lip under the face reads as a pressable button.
    Image* lip = MakeImage(s, name + "Lip", img->gameObject(), {0.5f, 1.0f}, {0, -size.y * 0.5f + 3}, size,
                           color * glm::vec4(0.7f, 0.7f, 0.7f, 1.0f), "", size.y * 0.5f);
    lip->raycastTarget = false;
    Image* face = MakeImage(s, name + "Face", img->gameObject(), {0.5f, 0.5f}, {0, -3}, size - glm::vec2(0, 6),
                            color, "", size.y * 0.5f - 3);
    face->raycastTarget = false;
    img->color = {0, 0, 0, 0};  // the hit area only; the lip and face draw the look
    // Replaces the target set at the start, since that image is now fully transparent and the face
    // is what the player sees.
    b->targetGraphic = face;
    MakeLabel(s, name + "Text", img->gameObject(), {0.5f, 0.5f}, {0, -3}, size, caption, fontSize);
    return b;
}

Button* MakeIconButton(Scene& s, const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                       float size, const std::string& icon, glm::vec4 color) {
    // A square whose corner radius is half its side becomes a circle.
    Image* img = MakeImage(s, name, parent, anchor, pos, {size, size}, color, "", size * 0.5f);
    auto* b = img->gameObject()->AddComponent<Button>();
    b->targetGraphic = img;
    Image* glyph = MakeImage(s, name + "Icon", img->gameObject(), {0.5f, 0.5f}, {0, 0}, {size * 0.6f, size * 0.6f},
                             kWhite, "icons/" + icon);
    glyph->raycastTarget = false;
    glyph->preserveAspect = true;
    return b;
}

// Call it once per scene, as each call creates another event system and canvas.
ScreenRoot MakeScreenRoot(Scene& s) {
    s.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    ScreenRoot root;
    root.canvas = MakeCanvas(s, "Canvas", 0);
    root.safeArea = MakePanel(s, "SafeArea", root.canvas, true);
    return root;
}

Image* MakeBackground(Scene& s, std::shared_ptr<Texture> picture) {
    GameObject* canvas = MakeCanvas(s, "BackgroundCanvas", -10, true);
    Image* background = MakeImage(s, "Background", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0}, kWhite);
    // Replaces the zero size given above, so the picture fills its canvas.
    background->gameObject()->GetComponent<RectTransform>()->Stretch();
    background->raycastTarget = false;
    background->cover = true;  // a phone's taller screen crops the picture's sides, never squeezes it
    background->sprite = std::move(picture);
    return background;
}

}  // namespace game::ui

namespace game {

SoundController* MakeClickSound(engine::Scene& s) {
    engine::GameObject* o = s.CreateGameObject("SoundController");
    auto* sound = o->AddComponent<SoundController>();
    // The click's source shares the controller's object, so code holding the controller can reach
    // it through gameObject().
    o->AddComponent<engine::AudioSource>()->clip = engine::Resources::LoadClip("click");
    return sound;
}

}  // namespace game
