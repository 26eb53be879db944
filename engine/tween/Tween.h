#pragma once
// Tweens: a position shake that ends with a named call.
//
//   Tween::ShakePosition(platform, 7.0f, {0.4f, 0.2f, 0.0f}, quake->ref(), "FinishEarthquake");
//
// Every frame of the shake (scaled time: it stands still while the game is paused) the object is
// put at a random offset from where it started, up to `amount` along each axis and settling
// towards the end. When the time is up the object is back exactly where it started and the
// completion method is called on the target with GameObject::SendMessage. A target that is gone
// by then (destroyed, or its destruction already asked for) gets no call. A shake on an object
// that is destroyed ends with it, without a call; a shaken object that is inactive pauses its shake.
// An object put somewhere else by other code during a shake keeps that place: the shake goes on
// around it and ends there.
// The shake works on the local position, so it ends on exactly the stored value.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"

namespace engine {

class ShakeTween;

// One running shake. Copyable; a default handle refers to nothing.
class TweenHandle {
public:
    TweenHandle() = default;
    // Ends the shake now: the object goes back to its start and no completion call is made.
    // Does nothing when the shake has already ended.
    void Cancel();
    bool isRunning() const;

private:
    friend class ShakeTween;
    TweenHandle(Ref<ShakeTween> owner, unsigned id) : owner_(std::move(owner)), id_(id) {}
    Ref<ShakeTween> owner_;
    unsigned id_ = 0;
};

class Tween {
public:
    // time in seconds (0, negative or NaN: ends on the next frame without moving the object);
    // amount: the largest offset along x, y and z in world units (signs do not matter).
    static TweenHandle ShakePosition(GameObject& obj, float time, glm::vec3 amount, GameObjectRef completeTarget = {},
                                     std::string completeMethod = {});
};

// The shakes of one object; Tween::ShakePosition adds it on first use and it stays for later shakes.
// Several shakes at once add their offsets up.
class ShakeTween : public Component {
public:
    void Update() override;
    std::size_t runningCount() const { return shakes_.size(); }

private:
    friend class Tween;
    friend class TweenHandle;
    struct Shake {
        unsigned id;
        float time;
        float elapsed = 0.0f;
        glm::vec3 amount;
        GameObjectRef target;
        std::string method;
        // The shake glides between random points within the amount, a new one every kHop
        // seconds, rather than jumping each frame: a board jumping 60 times a second would fling
        // a resting ball off at many metres a second, more than a player could ever answer.
        glm::vec3 from{0.0f}, to{0.0f};
        float hop = 0.0f;  // seconds into the current glide
    };
    static constexpr float kHop = 0.12f;
    TweenHandle Add(float time, glm::vec3 amount, GameObjectRef target, std::string method);
    void Cancel(unsigned id);
    bool Running(unsigned id) const;
    void FollowOutsideMoves();  // takes a position set by other code as the new rest place
    void Place(glm::vec3 offset);

    std::vector<Shake> shakes_;
    glm::vec3 origin_{0.0f};     // local position where the object rests when no shake is running
    glm::vec3 lastWritten_{0.0f};
    unsigned nextId_ = 1;
    Rng rng_;
};

}  // namespace engine
