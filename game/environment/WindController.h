#pragma once
// The wind on the ball: a constant horizontal force that takes a new random size and direction
// every 2 to 5 seconds of play. The size range grows with the running score in five bands (a
// hurricane replaces the band by a stronger range); game mode 0 blows along x only, mode 1 along
// x and z with a smaller x range. The indicator image on the in-game panel shows the band by its
// picture and the direction by its rotation.
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

namespace engine {
class ConstantForce;
}

namespace game {

class WindController : public engine::Component {
public:
    static constexpr double MIN_TIME_CHANGE_DIRECTION = 2;
    static constexpr double MAX_TIME_CHANGE_DIRECTION = 5;

    // Wind sizes per band, in force units. X blows in mode 0; X_3D and Z in mode 1. The
    // fractional Z bounds are single-precision values widened to double.
    static constexpr double MIN_WIND_SIZE_LEVEL_1_X = 2, MAX_WIND_SIZE_LEVEL_1_X = 6;
    static constexpr double MIN_WIND_SIZE_LEVEL_1_X_3D = 1, MAX_WIND_SIZE_LEVEL_1_X_3D = 2;
    static constexpr double MIN_WIND_SIZE_LEVEL_1_Z = 0.33f, MAX_WIND_SIZE_LEVEL_1_Z = 1;
    static constexpr double MIN_WIND_SIZE_LEVEL_2_X = 3, MAX_WIND_SIZE_LEVEL_2_X = 9;
    static constexpr double MIN_WIND_SIZE_LEVEL_2_X_3D = 1.5, MAX_WIND_SIZE_LEVEL_2_X_3D = 4.5;
    static constexpr double MIN_WIND_SIZE_LEVEL_2_Z = 0.6f, MAX_WIND_SIZE_LEVEL_2_Z = 1.8f;
    static constexpr double MIN_WIND_SIZE_LEVEL_3_X = 4, MAX_WIND_SIZE_LEVEL_3_X = 12;
    static constexpr double MIN_WIND_SIZE_LEVEL_3_X_3D = 2, MAX_WIND_SIZE_LEVEL_3_X_3D = 6;
    static constexpr double MIN_WIND_SIZE_LEVEL_3_Z = 1, MAX_WIND_SIZE_LEVEL_3_Z = 2.5;
    static constexpr double MIN_WIND_SIZE_LEVEL_4_X = 5, MAX_WIND_SIZE_LEVEL_4_X = 15;
    static constexpr double MIN_WIND_SIZE_LEVEL_4_X_3D = 2.5, MAX_WIND_SIZE_LEVEL_4_X_3D = 7.5;
    static constexpr double MIN_WIND_SIZE_LEVEL_4_Z = 1.3f, MAX_WIND_SIZE_LEVEL_4_Z = 3;
    static constexpr double MIN_WIND_SIZE_LEVEL_5_X = 6, MAX_WIND_SIZE_LEVEL_5_X = 18;
    static constexpr double MIN_WIND_SIZE_LEVEL_5_X_3D = 3, MAX_WIND_SIZE_LEVEL_5_X_3D = 9;
    static constexpr double MIN_WIND_SIZE_LEVEL_5_Z = 1.6f, MAX_WIND_SIZE_LEVEL_5_Z = 3.5;
    static constexpr double MIN_WIND_SIZE_LEVEL_HURRICANE_X = 7, MAX_WIND_SIZE_LEVEL_HURRICANE_X = 20;
    static constexpr double MIN_WIND_SIZE_LEVEL_HURRICANE_X_3D = 5, MAX_WIND_SIZE_LEVEL_HURRICANE_X_3D = 12;
    static constexpr double MIN_WIND_SIZE_LEVEL_HURRICANE_Z = 2, MAX_WIND_SIZE_LEVEL_HURRICANE_Z = 5;

    // The size ranges of one row of the table above for one game mode.
    struct WindRange {
        double minX, maxX, minZ, maxZ;
    };
    static constexpr int HURRICANE_ROW = 0;
    // Row 1..5 for a running score: <= 1000, <= 3000, <= 6000, <= 9000, above.
    static int RowForScore(int score);
    // The ranges of row 1..5 (or HURRICANE_ROW); mode 1 takes the X_3D column for x.
    static WindRange RangeOf(int row, bool mode1);

    // Set in the scene.
    engine::GameObjectRef scoringSystem;  // carries ScoringSystem
    engine::GameObjectRef uiHandler;      // carries UiHandler, whose windImage is the indicator
    std::shared_ptr<engine::Texture> leftWindSprite;  // plain arrow
    std::shared_ptr<engine::Texture> noWindSprite;
    std::shared_ptr<engine::Texture> leftGreenWindSprite;
    std::shared_ptr<engine::Texture> leftYellowWindSprite;
    std::shared_ptr<engine::Texture> leftOrangeWindSprite;
    std::shared_ptr<engine::Texture> leftRedWindSprite;
    std::shared_ptr<engine::Texture> leftVioletWindSprite;

    bool isWindActive = false;       // the change timer runs only while true
    bool isWindDisabled = false;     // the next rebuild makes a zero wind
    bool isHurricaneActive = false;  // the next rebuilds use the hurricane row

    double timeAfterChangeDirection = 0;  // the interval drawn for the current wind
    double time = 0;                      // accumulated towards that interval
    bool windDirectionX = true;           // false negates the drawn x size
    bool windDirectionZ = true;
    glm::vec3 currentWindSize{0.0f};      // the force on the ball; y is always 0
    glm::quat originalWindIconRotation{1, 0, 0, 0};
    engine::Rng random;

    void Awake() override;
    void Start() override;
    void Update() override;

    void RebuildWind();
    void ActivateHurricane();
    void DeactivateHurricane();
    void StartWindImmediatelly();
    // The wind's horizontal speed, rounded to two decimals.
    float CalculateWindSpeed() const;

    // v rounded to two decimals, ties to even on the x100 value (2.125 -> 2.12, 2.375 -> 2.38).
    static float TruncateFloatValue(float v);
    // The indicator's turn in degrees (counter-clockwise on screen) for a wind, or false when it
    // stays at rest. `degrees` is atan(z / x) in degrees.
    static bool IndicatorAngle(float x, float z, float degrees, float& r);

private:
    engine::ConstantForce* windForce = nullptr;
    float originalWindIconAngle = 0.0f;  // the indicator's drawn rotation at rest

    engine::Image* Indicator() const;
    void SetIndicatorSprite(const std::shared_ptr<engine::Texture>& sprite);
    double GetRandomTimeAfterChangeDirection();
    bool GetRandomWindDirection();
    glm::vec3 GetRandomWindSizeBasedOnScore();
    void BuildWind();
    void RotateWindIcon(engine::Image* windIcon, glm::vec3 wind);
    void ResetWindIconRotation(engine::Image* windIcon);
};

}  // namespace game
