/*
 * Draws a random wind, applies it as a constant force and turns the indicator to match. Update
 * adds up play time and rebuilds the wind when the drawn interval is nearly over; the hurricane
 * switches rebuild it directly. A rebuild draws the interval, both directions and then the size,
 * after which BuildWind applies the signs, sets the force and rotates the picture. The size has to
 * be drawn after the directions, because both steps set the indicator's picture and the last one
 * stays.
 */
#include "game/environment/WindController.h"

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/FloatText.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"
#include "game/core/UiHandler.h"

namespace game {
using namespace engine;

namespace {
// The window around the drawn interval within which the timer fires, seconds.
constexpr float CHANGE_WINDOW = 0.05f;
constexpr float RAD_TO_DEG = 57.295776f;
}  // namespace

// The upper bounds belong to the lower row: 1000 is still row 1 and 1001 is row 2. Negative scores
// also give row 1, so the result is never HURRICANE_ROW.
int WindController::RowForScore(int score) {
    if (score <= 1000) return 1;
    if (score <= 3000) return 2;
    if (score <= 6000) return 3;
    if (score <= 9000) return 4;
    return 5;
}

WindController::WindRange WindController::RangeOf(int row, bool mode1) {
    // The z range is filled in for both modes; in mode 0 the size draw ignores it and leaves z at
    // 0.
    auto pick = [mode1](double minX, double maxX, double minX3D, double maxX3D, double minZ, double maxZ) {
        return mode1 ? WindRange{minX3D, maxX3D, minZ, maxZ} : WindRange{minX, maxX, minZ, maxZ};
    };
    switch (row) {
        case 1:
            return pick(MIN_WIND_SIZE_LEVEL_1_X, MAX_WIND_SIZE_LEVEL_1_X, MIN_WIND_SIZE_LEVEL_1_X_3D,
                        MAX_WIND_SIZE_LEVEL_1_X_3D, MIN_WIND_SIZE_LEVEL_1_Z, MAX_WIND_SIZE_LEVEL_1_Z);
        case 2:
            return pick(MIN_WIND_SIZE_LEVEL_2_X, MAX_WIND_SIZE_LEVEL_2_X, MIN_WIND_SIZE_LEVEL_2_X_3D,
                        MAX_WIND_SIZE_LEVEL_2_X_3D, MIN_WIND_SIZE_LEVEL_2_Z, MAX_WIND_SIZE_LEVEL_2_Z);
        case 3:
            return pick(MIN_WIND_SIZE_LEVEL_3_X, MAX_WIND_SIZE_LEVEL_3_X, MIN_WIND_SIZE_LEVEL_3_X_3D,
                        MAX_WIND_SIZE_LEVEL_3_X_3D, MIN_WIND_SIZE_LEVEL_3_Z, MAX_WIND_SIZE_LEVEL_3_Z);
        case 4:
            return pick(MIN_WIND_SIZE_LEVEL_4_X, MAX_WIND_SIZE_LEVEL_4_X, MIN_WIND_SIZE_LEVEL_4_X_3D,
                        MAX_WIND_SIZE_LEVEL_4_X_3D, MIN_WIND_SIZE_LEVEL_4_Z, MAX_WIND_SIZE_LEVEL_4_Z);
        case 5:
            return pick(MIN_WIND_SIZE_LEVEL_5_X, MAX_WIND_SIZE_LEVEL_5_X, MIN_WIND_SIZE_LEVEL_5_X_3D,
                        MAX_WIND_SIZE_LEVEL_5_X_3D, MIN_WIND_SIZE_LEVEL_5_Z, MAX_WIND_SIZE_LEVEL_5_Z);
        // HURRICANE_ROW (0) ends up here, as would any other row outside 1 to 5.
        default:
            return pick(MIN_WIND_SIZE_LEVEL_HURRICANE_X, MAX_WIND_SIZE_LEVEL_HURRICANE_X,
                        MIN_WIND_SIZE_LEVEL_HURRICANE_X_3D, MAX_WIND_SIZE_LEVEL_HURRICANE_X_3D,
                        MIN_WIND_SIZE_LEVEL_HURRICANE_Z, MAX_WIND_SIZE_LEVEL_HURRICANE_Z);
    }
}

void WindController::Awake() {
    windForce = gameObject()->GetComponent<ConstantForce>();
    time = 0;
}

void WindController::Start() {
    isHurricaneActive = false;
    // The indicator's own rest pose, so that every turn starts again from it.
    if (Image* icon = Indicator()) {
        originalWindIconRotation = icon->gameObject()->transform().rotation();
        originalWindIconAngle = icon->rotation;
    }
    // Has to follow the saving of the rest pose, because the rebuild first turns the indicator
    // back to it.
    RebuildWind();
}

void WindController::Update() {
    // While inactive the timer stands still, but the force set last stays on the ball.
    if (!isWindActive) return;
    time += static_cast<double>(Time::deltaTime);
    // Fires once the timer reaches the window before the drawn interval. A frame long enough to
    // carry the timer past the whole window (a hitch, the first frame after a resume) still
    // fires, so the wind keeps changing.
    float d = static_cast<float>(time - timeAfterChangeDirection);
    if (d >= -CHANGE_WINDOW) {
        time = 0;
        RebuildWind();
    }
}

// Leaves the accumulated time alone, so a caller that wants the full new interval sets time to 0
// first, as Update does.
void WindController::RebuildWind() {
    timeAfterChangeDirection = GetRandomTimeAfterChangeDirection();
    windDirectionX = GetRandomWindDirection();
    windDirectionZ = GetRandomWindDirection();
    currentWindSize = GetRandomWindSizeBasedOnScore();
    BuildWind();
}

void WindController::ActivateHurricane() {
    isHurricaneActive = true;
    RebuildWind();
}

void WindController::DeactivateHurricane() {
    isHurricaneActive = false;
    time = 0;
    RebuildWind();
}

void WindController::StartWindImmediatelly() {
    // With an interval of 0 the next Update of an active wind fires at once and draws a regular
    // interval together with another wind.
    timeAfterChangeDirection = 0;
    windDirectionX = GetRandomWindDirection();
    windDirectionZ = GetRandomWindDirection();
    currentWindSize = GetRandomWindSizeBasedOnScore();
    BuildWind();
}

float WindController::CalculateWindSpeed() const {
    float x = currentWindSize.x, z = currentWindSize.z;
    float s = std::sqrt(x * x + z * z);
    return TruncateFloatValue(s);
}

// Splits the x100 value into whole part and fraction; only a fraction of exactly one half goes to
// the even neighbour. For -2.375 the value is -237.5, the whole part -237 is odd, and the result
// is -2.38.
float WindController::TruncateFloatValue(float v) {
    float n = v * 100.0f;
    double i = 0.0;
    double f = std::modf(static_cast<double>(n), &i);
    // fmod keeps the sign, so an odd negative gives -1; comparing with 0 works for both signs.
    bool even = std::fmod(i, 2.0) == 0.0;
    double result;
    if (n >= 0.0f)
        result = f != 0.5 ? std::floor(static_cast<double>(n) + 0.5) : (even ? i : i + 1.0);
    else
        result = f != -0.5 ? std::ceil(static_cast<double>(n) - 0.5) : (even ? i : i - 1.0);
    return static_cast<float>(result) / 100.0f;
}

bool WindController::IndicatorAngle(float x, float z, float a, float& r) {
    // For wind along x alone the rest pose serves negative x and zero wind, and positive x takes a
    // half turn.
    if (z == 0.0f) {  // -0 counts as 0
        if (x > 0.0f) {
            r = 180.0f;
            return true;
        }
        return false;
    }
    if (x == 0.0f) return false;
    if (x < 0.0f)
        r = z > 0.0f ? -a : a;
    else
        r = z < 0.0f ? 180.0f - a : a + 180.0f;
    return true;
}

Image* WindController::Indicator() const {
    auto* ui = uiHandler ? uiHandler->GetComponent<UiHandler>() : nullptr;
    return ui ? ui->windImage : nullptr;
}

void WindController::SetIndicatorSprite(const std::shared_ptr<Texture>& sprite) {
    if (Image* icon = Indicator()) {
        icon->sprite = sprite;
        // Without a picture the image would be a bare rectangle: hide it instead.
        icon->color.a = sprite ? 1.0f : 0.0f;
    }
}

double WindController::GetRandomTimeAfterChangeDirection() {
    // A draw of 0.5 gives 2 + 3 * 0.5 = 3.5 seconds.
    return MIN_TIME_CHANGE_DIRECTION + (MAX_TIME_CHANGE_DIRECTION - MIN_TIME_CHANGE_DIRECTION) * random.NextDouble();
}

bool WindController::GetRandomWindDirection() {
    int draw = random.Range(0, 2);
    // Only a passing picture: in both callers the size draw that follows replaces it.
    SetIndicatorSprite(leftWindSprite);
    return draw == 0;
}

glm::vec3 WindController::GetRandomWindSizeBasedOnScore() {
    auto* scoring = scoringSystem ? scoringSystem->GetComponent<ScoringSystem>() : nullptr;
    int score = scoring ? scoring->score : 0;
    bool mode1 = PlayerPrefs::GetInt(GameConstants::CURRENT_ACTIVE_GAME_MODE, 0) == 1;
    // Checked ahead of the band and the hurricane, so a disabled wind stays at zero even during a
    // hurricane.
    if (isWindDisabled) {
        SetIndicatorSprite(noWindSprite);
        return glm::vec3(0.0f);
    }
    int row = RowForScore(score);
    // Indexed directly by row. Entry 0 fills the hurricane's place, but RowForScore gives only 1
    // to 5, so the hurricane sets its red picture separately below.
    const std::shared_ptr<Texture>* rowSprites[] = {&leftRedWindSprite,    &leftGreenWindSprite, &leftYellowWindSprite,
                                                    &leftOrangeWindSprite, &leftRedWindSprite,   &leftVioletWindSprite};
    SetIndicatorSprite(*rowSprites[row]);
    WindRange range = RangeOf(row, mode1);
    if (isHurricaneActive) {
        range = RangeOf(HURRICANE_ROW, mode1);
        SetIndicatorSprite(leftRedWindSprite);
    }
    // The size drawn here is positive; the sign comes later from the direction flags. In row 1 of
    // mode 0 a draw of 0.25 gives 2 + 4 * 0.25 = 3.
    float x = static_cast<float>(range.minX + (range.maxX - range.minX) * random.NextDouble());
    float z = 0.0f;
    if (mode1) z = static_cast<float>(range.minZ + (range.maxZ - range.minZ) * random.NextDouble());
    return {x, 0.0f, z};
}

void WindController::BuildWind() {
    // The sign goes into the stored size itself, so this may run only once per draw: a second run
    // would flip a negative size back.
    if (!windDirectionX) currentWindSize.x = -currentWindSize.x;
    if (!windDirectionZ) currentWindSize.z = -currentWindSize.z;
    if (windForce) windForce->force = currentWindSize;
    RotateWindIcon(Indicator(), currentWindSize);
}

void WindController::ResetWindIconRotation(Image* windIcon) {
    if (!windIcon) return;
    windIcon->gameObject()->transform().SetRotation(originalWindIconRotation);
    windIcon->rotation = originalWindIconAngle;
}

void WindController::RotateWindIcon(Image* windIcon, glm::vec3 wind) {
    // The turn below is multiplied onto the current rotation, so without this reset successive
    // turns would add up. It also leaves the indicator at rest when IndicatorAngle returns false.
    ResetWindIconRotation(windIcon);
    // A zero wind makes this 0 / 0, which is not a number; it is only logged, since IndicatorAngle
    // returns before using it.
    float a = std::atan(wind.z / wind.x) * RAD_TO_DEG;
    Debug::Log("Wind x: " + FloatText(wind.x));
    Debug::Log("Wind z: " + FloatText(wind.z));
    Debug::Log("Degrees: " + FloatText(a));
    float r = 0.0f;
    if (!IndicatorAngle(wind.x, wind.z, a, r)) return;
    if (windIcon) {
        // About the world forward axis (into the screen) through the indicator's own position:
        // positive turns counter-clockwise on screen; the drawn rotation counts clockwise.
        Transform& t = windIcon->gameObject()->transform();
        t.SetRotation(glm::angleAxis(glm::radians(r), glm::vec3(0, 0, 1)) * t.rotation());
        windIcon->rotation = originalWindIconAngle - r;
    }
    if (wind.z != 0.0f) Debug::Log("Actual degrees: " + FloatText(r));
}

}  // namespace game
