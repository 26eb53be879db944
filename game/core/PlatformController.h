#pragma once
// Turns its platform with the phone's gyroscope in every physics step (the arrow keys stand in
// when there is no gyroscope). A 2D platform turns about the axes its flags pick, all by the z
// rate; a 3D one about x (rate x / 1.5) and z.
//
// The arrow keys are read once a frame, whatever the frame rate: a press of LEFT or RIGHT turns
// the board KEY_TAP_DEGREES about its z axis (the screen's) at once; a key held on keeps turning
// it at KEY_TURN_RATE, so a press never turns it by less than a tap and a hold turns it smoothly,
// the way a phone is turned; letting go stops it. UP and DOWN turn the board about x the same
// way, on the boards that tilt forwards and back.
//
// In the upgraded game mode the wind also blows along z, so a 2D board then tilts forwards and
// back too (by the gyroscope's x rate / 1.5 as a 3D board does, and by UP and DOWN) and is made
// UPGRADED_DEPTH deep to roll on; in the original mode it keeps the depth it was placed with.
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/input/Input.h"

namespace game {

// A curved board's two collider arcs, for its MeshCollider: the one the ball rolls on in play,
// and the one of the still board behind the menu. The menu ball lands hard (9 units/s) and sinks
// up to a step's fall (0.19) into the board before the contact pushes it out; so deep, on the
// narrow level facet of the play arc it would reach the sloping facets beside it, whose edges
// kick it sideways and off the board. The menu arc's level middle facet is wide enough for that.
class StillBoardShape : public engine::Component {
public:
    struct Arc {
        std::vector<glm::vec3> vertices;
        std::vector<std::uint32_t> indices;
    };
    Arc play, menu;

    // Puts the menu's arc (true) or the play arc (false) on the board's MeshCollider.
    void UseMenuArc(bool menuArc);

private:
    int using_ = -1;  // -1: neither yet, 0: play, 1: menu
};

class PlatformController : public engine::Component {
public:
    static constexpr float KEY_TAP_DEGREES = 5.0f;
    static constexpr float KEY_TURN_RATE = 40.0f;  // degrees a second while a key is held
    static constexpr float UPGRADED_DEPTH = 3.0f;  // z scale of a 2D board in the upgraded mode

    glm::quat startingRotation{1, 0, 0, 0};
    bool is3D = false;
    bool rotateX = false;
    bool rotateZ = false;
    float rotateXBy = 0.0f;  // degrees, this step
    float rotateZBy = 0.0f;
    bool isPaused = false;  // while true the platform does not turn
    bool tiltsForward = false;  // a 2D board in the upgraded mode (FollowGameMode)

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    void ResetRotation();
    // True where the arrow keys replace the gyroscope (a machine without one).
    static bool KeyboardMode();
    // Whether the board turns about its x axis (forwards and back) at all.
    bool TurnsAboutX() const { return is3D || tiltsForward; }
    // A 2D board takes the form of the game mode (1: upgraded, else original); 3D boards keep theirs.
    void FollowGameMode(int mode);

private:
    // One arrow key's press: how long it has been held and how far it has turned the board.
    struct HeldKey {
        bool held = false;
        float seconds = 0.0f;
        float turned = 0.0f;
    };
    // The degrees the key adds this frame.
    static float KeyTurn(HeldKey& key, engine::KeyCode code);
    void Turn(float x, float z);

    float placedDepth_ = 1.0f;  // the z scale the board was placed with
    HeldKey left_, right_, up_, down_;
};

}  // namespace game
