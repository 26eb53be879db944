#include "engine/render/ParticleSystem.h"

namespace engine {

void ParticleSystem::Awake() {}
void ParticleSystem::Update() {}
void ParticleSystem::Play(bool) { playing_ = true; }
void ParticleSystem::Stop(bool) { playing_ = false; }
void ParticleSystem::Clear(bool) {
    particles_.clear();
    states_.clear();
}
void ParticleSystem::Simulate(float) {}
void ParticleSystem::Emit(int) {}

}  // namespace engine
