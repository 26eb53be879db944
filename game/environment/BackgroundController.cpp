#include "game/environment/BackgroundController.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameConstants.h"
#include "game/environment/LevelDeterminer.h"

namespace game {
using namespace engine;

LevelDeterminer* BackgroundController::Determiner() const {
    return levelDeterminer ? levelDeterminer->GetComponent<LevelDeterminer>() : nullptr;
}

void BackgroundController::Awake() {
    texture = Texture::Gradient2x2({1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1});
    texture->name = "level_gradient";
    // The determiner may not have read the stored total yet; the first frame catches up.
    LevelDeterminer* d = Determiner();
    currentLevel = d ? d->level : 0;
    const Colors colors = RetrieveColors();
    SetColor(colors);
    newLevel = currentLevel;
    if (slider) slider->SetValue(d ? d->remainingValue : 0.0f);
    FillFillArea(colors);
}

void BackgroundController::Update() {
    LevelDeterminer* d = Determiner();
    if (!d) return;
    newLevel = d->level;
    if (newLevel != currentLevel) {
        currentLevel = newLevel;
        const Colors colors = RetrieveColors();
        SetColor(colors);
        FillFillArea(colors);
    }
    const float remaining = d->RemainingToNextLevel();
    if (slider) slider->SetValue(remaining);
}

BackgroundController::Colors BackgroundController::RetrieveColors() {
    const auto& table = GameConstants::BACKGROUND_COLORS;
    if (currentLevel >= 0 && currentLevel < static_cast<std::int32_t>(table.size()))
        return table[static_cast<size_t>(currentLevel)];
    // Beyond the table every level gets two random colours and their complements.
    const glm::vec4 c1 = BuildRandomColor();
    const glm::vec4 c2 = BuildRandomColor();
    return {c1, c2, GetOppositeColor(c1), GetOppositeColor(c2)};
}

glm::vec4 BackgroundController::BuildRandomColor() {
    const double r = random.NextDouble();
    const double g = random.NextDouble();
    const double b = random.NextDouble();
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f};
}

void BackgroundController::SetColor(const Colors& colors) {
    // Texture rows run from the top: top-left, top-right, then bottom-left, bottom-right.
    const glm::vec4 order[4] = {colors[2], colors[3], colors[0], colors[1]};
    texture->pixels.resize(16);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            float v = order[i][k] < 0.0f ? 0.0f : (order[i][k] > 1.0f ? 1.0f : order[i][k]);
            texture->pixels[static_cast<size_t>(i * 4 + k)] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
        }
    texture->MarkDirty();
    if (!backgroundImage) return;
    backgroundImage->sprite = texture;
    backgroundImage->color = {1.0f, 1.0f, 1.0f, gradientOpacity};
}

namespace {
float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(glm::vec4 c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }
constexpr glm::vec4 kDeepTrack{0.05f, 0.06f, 0.12f, 0.92f}, kPaleTrack{0.94f, 0.95f, 0.98f, 0.92f};
}  // namespace

float BackgroundController::Contrast(glm::vec4 a, glm::vec4 b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

glm::vec4 BackgroundController::TrackColorFor(glm::vec4 fill) {
    return Contrast(fill, kDeepTrack) >= Contrast(fill, kPaleTrack) ? kDeepTrack : kPaleTrack;
}

// The bar takes the complement of the gradient's top-left colour, so it always stands out
// from the background it is drawn on. From level 20 on that is one of the two random colours
// of the set shown, not of a second random set. Its track is not the fill's own colour at half
// strength (a fill over itself at half strength all but vanished on the mid-tone fills) but a
// deep or pale one the fill stands out from.
void BackgroundController::FillFillArea(const Colors& colors) {
    const glm::vec4 f = GetOppositeColor(colors[2]);
    if (sliderFillArea) sliderFillArea->color = f;
    if (sliderBackgroundImage) sliderBackgroundImage->color = TrackColorFor(f);
}

}  // namespace game
