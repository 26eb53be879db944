#pragma once
// Bookkeeping for GL objects that belong to CPU-side data (textures, meshes). The renderer
// stamps every GL name with its context generation; a name from an older generation is
// stale (the context was lost or replaced) and gets re-created on next use. Data destroyed
// while its GL names are alive queues them here; the renderer deletes them at its next frame.
namespace engine::gpu {

enum class Kind { Texture, Buffer, VertexArray };

void QueueDelete(Kind kind, unsigned id, unsigned generation);

// A new, never used generation number (never 0, which means "not uploaded").
unsigned NewGeneration();

// Deletes the queued names that belong to `generation` and forgets the others.
// Needs that generation's context to be current.
void DrainDeletes(unsigned generation);

// GL names of one mesh. Copying gives an empty set (the copy uploads its own);
// destroying queues the names for deletion.
struct MeshNames {
    unsigned vao = 0;
    unsigned vbo = 0;
    unsigned ibo = 0;
    unsigned generation = 0;
    unsigned uploadedVersion = 0;

    MeshNames() = default;
    MeshNames(const MeshNames&) {}
    MeshNames& operator=(const MeshNames& other) {
        if (this != &other) Release();
        return *this;
    }
    ~MeshNames() { Release(); }
    void Release();
};

}  // namespace engine::gpu
