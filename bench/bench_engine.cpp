// One engine frame of a game-sized scene: ~300 objects whose components do a little work each
// frame, and the ball rolling on a tilting board with real physics.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

struct Spinner : Component {
    float angle = 0.0f;
    void Update() override { angle += 90.0f * Time::deltaTime; }
};

struct Tilter : Component {
    float t = 0.0f;
    void FixedUpdate() override {
        t += Time::fixedDeltaTime;
        transform().SetRotation(Transform::Euler({6.0f * std::sin(t), 0.0f, 6.0f * std::cos(0.7f * t)}));
    }
};

void BM_EngineFrame(benchmark::State& state) {
    SceneManager::Register("Bench", [](Scene& s) {
        for (int i = 0; i < 300; ++i) s.CreateGameObject("Prop")->AddComponent<Spinner>();
        GameObject* board = s.CreateGameObject("Platform");
        board->AddComponent<BoxCollider>()->size = {10.0f, 0.5f, 10.0f};
        board->AddComponent<Tilter>();
        GameObject* ball = s.CreateGameObject("Ball");
        ball->transform().SetPosition({0.0f, 2.0f, 0.0f});
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<Rigidbody>()->mass = 5.0f;
        ball->AddComponent<ConstantForce>()->force = {2.0f, 0.0f, 0.0f};
    });
    Time::Reset();
    Engine::ResetClock();
    Scene& scene = SceneManager::LoadNow("Bench");
    GameObject* ball = scene.Find("Ball");
    long long frame = 0;
    for (auto _ : state) {
        Engine::RunFrame(1.0f / 60.0f);
        if (++frame % 600 == 0) {  // the ball is put back before it wanders too far
            ball->transform().SetPosition({0.0f, 2.0f, 0.0f});
            ball->GetComponent<Rigidbody>()->SetVelocity(glm::vec3(0.0f));
        }
    }
    benchmark::DoNotOptimize(ball->transform().position());
    SceneManager::Unload();
    SceneManager::ClearRegistry();
}
BENCHMARK(BM_EngineFrame);

}  // namespace
