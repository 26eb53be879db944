#pragma once
// Routines on C++20 coroutines. A routine belongs to the component that started it, resumes once
// per frame after Update when its wait is over, and stops when that component's object is
// destroyed or deactivated.
//
//   Routine Blink() { while (true) { ...; co_await WaitForSeconds{0.5f}; } }
//   StartCoroutine(Blink());
#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, Seconds, Until } kind = Kind::None;
    double remaining = 0.0;           // scaled seconds left (Seconds)
    std::function<bool()> condition;  // Until
    // Filled in by the scene when the routine suspends.
    long long frame = 0;              // the frame in which it suspended
    double resumeAt = 0.0;            // scaled time at which a Seconds wait is over
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Takes ownership of the coroutine frame away from this object.
    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return static_cast<bool>(handle_); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait{RoutineWait::Kind::NextFrame, 0.0, {}}; }
    void await_resume() const noexcept {}
};

// Resume once this many seconds of scaled game time have passed (never while paused).
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = RoutineWait{RoutineWait::Kind::Seconds, static_cast<double>(seconds), {}};
    }
    void await_resume() const noexcept {}
};

// Resume in the first frame (checked after Update) in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) { h.promise().wait = RoutineWait{RoutineWait::Kind::Until, 0.0, std::move(condition)}; }
    void await_resume() const noexcept {}
};

}  // namespace engine
