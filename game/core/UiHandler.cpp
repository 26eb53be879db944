/*
 * Pulls the score and wind speed from other objects' components into text labels, once at Start
 * and again every frame. The colour setters are separate: a colour stays until another setter is
 * called, as the refresh changes only the text.
 */
#include "game/core/UiHandler.h"

#include <string>

#include "game/core/FloatText.h"
#include "game/core/ScoringSystem.h"
#include "game/environment/WindController.h"

namespace game {

void UiHandler::Start() {
    AssignScore();
    AssignWindSize();
}

void UiHandler::Update() {
    AssignScore();
    AssignWindSize();
}

void UiHandler::AssignScore() {
    // Looked up on every call; if the component or label is missing, the old text stays.
    auto* s = scoringSystem ? scoringSystem->GetComponent<ScoringSystem>() : nullptr;
    if (score && s) score->text = std::to_string(s->score);
}

void UiHandler::AssignWindSize() {
    // The indicator's picture and turn are set by the wind itself whenever it is rebuilt.
    auto* wind = ball ? ball->GetComponent<WindController>() : nullptr;
    if (wind && windSize) windSize->text = FloatText(wind->CalculateWindSpeed());
}

void UiHandler::SetScoreGreen() {
    if (score) score->color = {0, 1, 0, 1};
}
void UiHandler::SetScoreRed() {
    if (score) score->color = {1, 0, 0, 1};
}
void UiHandler::SetScoreDefault() {
    if (score) score->color = {1, 1, 1, 1};
}

}  // namespace game
