/*
 * Keeps GL names whose owners are gone in a mutex-guarded queue until their context can delete
 * them. QueueDelete makes no GL call, so it works on a thread without a context. DrainDeletes does
 * the GL work.
 */
#include "engine/render/GpuCache.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/render/Gl.h"

namespace engine::gpu {
namespace {

struct Pending {
    Kind kind;
    unsigned id;
    unsigned generation;
};

// Both live for the whole process: textures held by other statics (caches) are freed after
// ordinary statics are gone, and must still find the queue.
std::mutex& QueueMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<Pending>& Queue() {
    static auto* q = new std::vector<Pending>;
    return *q;
}

}  // namespace

void QueueDelete(Kind kind, unsigned id, unsigned generation) {
    if (id == 0 || generation == 0) return;
    std::lock_guard lock(QueueMutex());
    Queue().push_back({kind, id, generation});
}

unsigned NewGeneration() {
    static std::atomic<unsigned> counter{0};
    return ++counter;
}

void DrainDeletes(unsigned generation) {
    std::vector<Pending> pending;
    {
        std::lock_guard lock(QueueMutex());
        // Takes the whole list at once, so the GL calls below run without the lock.
        pending.swap(Queue());
    }
    for (const Pending& p : pending) {
        // Such a name died with its context, and the same number may now belong to a live object.
        if (p.generation != generation) continue;
        switch (p.kind) {
            case Kind::Texture: glDeleteTextures(1, &p.id); break;
            case Kind::Buffer: glDeleteBuffers(1, &p.id); break;
            case Kind::VertexArray: glDeleteVertexArrays(1, &p.id); break;
        }
    }
}

void MeshNames::Release() {
    QueueDelete(Kind::VertexArray, vao, generation);
    QueueDelete(Kind::Buffer, vbo, generation);
    QueueDelete(Kind::Buffer, ibo, generation);
    // With the ids zero, a second Release queues nothing.
    vao = vbo = ibo = 0;
    generation = 0;
    uploadedVersion = 0;
}

}  // namespace engine::gpu
