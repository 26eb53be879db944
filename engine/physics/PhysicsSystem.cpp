/*
 * Runs a Bullet world for one scene and keeps it and the scene's transforms in step. Register only
 * creates a record per object; its shape and rigid body are built, or rebuilt after a change, at
 * the start of a later step. FixedStep has a strict order: transforms, settings and forces go in,
 * Bullet advances once, simulated poses come out, and collision-enter messages are sent last.
 * Dynamic bodies write their transforms, while the others are placed by them. The Bullet callbacks
 * get back to the records through the user pointer of each body.
 */
#include "engine/physics/PhysicsSystem.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btMultiSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

constexpr float kMinExtent = 1e-3f;  // a collider scaled to nothing keeps a tiny shape
// Bullet reads mass 0 as immovable, so a dynamic body with a mass of zero or less gets this
// instead.
constexpr float kMinMass = 1e-4f;

btVector3 Bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 Glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
// Bullet's constructor takes w last and glm's takes it first; mixing up the order gives a wrong
// rotation without any error.
btQuaternion Bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat Glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) { return Finite(glm::vec3(q.x, q.y, q.z)) && std::isfinite(q.w); }
float MaxOf(const glm::vec3& v) { return std::max(v.x, std::max(v.y, v.z)); }
float MinOf(const glm::vec3& v) { return std::min(v.x, std::min(v.y, v.z)); }

// The transform's world pose as Bullet wants it; false when game code left it non-finite.
bool PoseOf(const Transform& t, btTransform& out) {
    const glm::vec3 p = t.position();
    const glm::quat q = t.rotation();
    // A quaternion of almost no length cannot be normalised, so it is refused like a non-finite
    // one. On refusal `out` is untouched and the caller's earlier value stays in force.
    if (!Finite(p) || !Finite(q) || glm::length(q) < 1e-6f) return false;
    out.setOrigin(Bt(p));
    out.setRotation(Bt(glm::normalize(q)));
    return true;
}

// Bullet does not copy the mesh: `array` points into the two vectors, so they must not be resized
// or freed while a shape uses them.
struct MeshData {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btTriangleInfoMap> info;
};

// What the physics keeps for one object with physics components.
struct Body {
    GameObject* obj = nullptr;
    bool lookup = true;  // components changed: find them again
    std::vector<Collider*> colliders;
    Rigidbody* rb = nullptr;
    ConstantForce* constant = nullptr;

    std::vector<float> signature;  // what the current shape was built from
    // A contact sees one material per body, even when several colliders make up its shape.
    Collider* primary = nullptr;   // whose material the contacts use
    std::vector<std::unique_ptr<MeshData>> meshes;         // outlive the shapes that read them
    std::vector<std::unique_ptr<btCollisionShape>> shapes; // root last
    btCollisionShape* root = nullptr;
    std::unique_ptr<btDefaultMotionState> motion;
    // Holds raw pointers to the motion state and the root shape. Members are destroyed last to
    // first, so being declared after both makes it go before them.
    std::unique_ptr<btRigidBody> body;
    // Inertia of the shape at mass 1. Multiplying it by the mass gives the real inertia, so a new
    // mass needs no new shape.
    btVector3 unitInertia{0, 0, 0};

    bool dynamic = false;
    bool trigger = false;
    bool inWorld = false;
    bool place = true;  // take the pose from the transform when next added (no carried motion)
    // Renewed at each entry into the world, after a rebuild as well. If body 3 leaves while
    // touching body 1 and comes back as 9, the pair (1, 9) is new and collision-enter is sent
    // again.
    std::uint32_t id = 0;
    // The Rigidbody values last sent to Bullet, compared in each step so that only changes are
    // sent. Build puts them back to -1 because a new body has received none of them.
    float appliedMass = -1.0f, appliedDrag = -1.0f, appliedAngularDrag = -1.0f;
    int appliedGravity = -1;
    // The transform's version after the physics last read or wrote it. For a dynamic body a
    // different version at the next step means that game code moved the object.
    unsigned long long writtenVersion = 0;
    // The solver has already changed the velocity by the time contacts are read, so the approach
    // speed is saved here first.
    glm::vec3 velocityBeforeStep{0.0f};
    bool warnedMesh = false;
};

const PhysicsMaterial& MaterialOf(const btCollisionObject* o) {
    const auto* b = static_cast<const Body*>(o->getUserPointer());
    // Read at the time of the call, not cached, which is why a changed material needs no rebuild.
    // A body without a usable collider gets the default material.
    return b && b->primary ? b->primary->EffectiveMaterial() : PhysicsMaterial::Default();
}

btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    const PhysicsMaterial& ma = MaterialOf(a);
    const PhysicsMaterial& mb = MaterialOf(b);
    return PhysicsMaterial::Combine(ma.dynamicFriction, ma.frictionCombine, mb.dynamicFriction, mb.frictionCombine);
}

btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    const PhysicsMaterial& ma = MaterialOf(a);
    const PhysicsMaterial& mb = MaterialOf(b);
    return PhysicsMaterial::Combine(ma.bounciness, ma.bounceCombine, mb.bounciness, mb.bounceCombine);
}

// Only bodies with a triangle mesh ask for this (CF_CUSTOM_MATERIAL_CALLBACK). Bullet puts the
// mesh second in its manifolds; the helper leaves contacts with anything but a mesh alone.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int part1, int index1) {
    // Kept to tell afterwards whether the helper turned the normal, and to know a point on the
    // touched face.
    const btVector3 normalBefore = cp.m_normalWorldOnB;
    const btVector3 onMesh = cp.m_positionWorldOnB;
    // The helper wants the mesh side first, hence w1 before w0, together with the mesh's own part
    // and triangle index.
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    const int type = w0->getCollisionShape()->getShapeType();
    if (cp.m_normalWorldOnB != normalBefore && (type == SPHERE_SHAPE_PROXYTYPE || type == MULTI_SPHERE_SHAPE_PROXYTYPE)) {
        // The normal of an internal edge was turned to the face's. For a ball the touching point
        // must then be its point furthest along minus that normal (straight below its centre for
        // a round one); left where the edge was, a spinning ball's point seems to dive into the
        // board and the solver kicks it up (a hop at every edge).
        const auto* ball = static_cast<const btConvexShape*>(w0->getCollisionShape());
        const btTransform& t = w0->getWorldTransform();
        const btVector3 c = t.getOrigin();
        const btVector3& n = cp.m_normalWorldOnB;
        // The support point is asked for in the ball's own space, so -n is turned by the
        // transposed basis (the inverse of a rotation) and the answer is brought back to world
        // space by t.
        const btVector3 lowest = t(ball->localGetSupportingVertex(t.getBasis().transpose() * -n));
        const btScalar r = (c - lowest).dot(n);
        // Height of the centre above the face minus the ball's reach along the normal. A ball of
        // radius 0.5 with its centre 0.49 above a flat board has lowest at -0.01 and r = 0.5, so
        // the distance is -0.01 and the point on the board comes out at height 0.
        cp.m_distance1 = (c - onMesh).dot(n) - r;
        cp.m_positionWorldOnA = lowest;
        cp.m_positionWorldOnB = cp.m_positionWorldOnA - n * cp.m_distance1;
        // Bullet recomputes the world points from these local ones when it refreshes a manifold,
        // so without them the correction would be lost at the next refresh.
        cp.m_localPointA = w0->getWorldTransform().invXform(cp.m_positionWorldOnA);
        cp.m_localPointB = w1->getWorldTransform().invXform(cp.m_positionWorldOnB);
    }
    return true;
}

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    // Sorting the ids makes the key the same whichever body Bullet lists first: (7, 2) and (2, 7)
    // both give 2 * 2^32 + 7.
    if (a > b) std::swap(a, b);
    return (std::uint64_t(a) << 32) | b;
}

// Tags put in front of each collider's sizes in the signature, so that two kinds of shape with
// equal numbers still differ.
enum ShapeCode : int { kSphere = 1, kBox, kCylinder, kCone, kMesh };

}  // namespace

struct PhysicsSystem::Impl {
    explicit Impl(Scene& s)
        : scene(s), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        // These three are global to Bullet and not tied to one world. Each Impl installs the same
        // functions, which hold no state of their own.
        gCalculateCombinedFrictionCallback = &CombineFriction;
        gCalculateCombinedRestitutionCallback = &CombineRestitution;
        gContactAddedCallback = &ContactAdded;
        appliedGravity = Physics::gravity;
        world.setGravity(Bt(appliedGravity));
        // Runs inside each step, after Bullet has derived the placed bodies' velocities from
        // their change of pose and before it finds and solves the contacts.
        world.setInternalTickCallback(&Impl::BeforeSolving, this, true);
    }

    static void BeforeSolving(btDynamicsWorld* w, btScalar) { static_cast<Impl*>(w->getWorldUserInfo())->LimitPlacedSpeeds(); }

    void LimitPlacedSpeeds() {
        const float limit = Physics::placedSpeedLimit;
        // Written as a negated comparison so that NaN also turns the limit off, as zero, a
        // negative value and infinity do.
        if (!(limit > 0.0f) || !std::isfinite(limit)) return;
        for (const auto& b : bodies) {
            if (!b->inWorld || b->dynamic) continue;
            const btVector3 v = b->body->getLinearVelocity();
            const btScalar speed = v.length();
            // Scales the velocity and keeps its direction: with a limit of 10, (30, 0, 40) has
            // speed 50 and becomes (6, 0, 8). Only the velocity that contacts see is cut; the body
            // still reaches its new pose.
            if (speed > limit) b->body->setLinearVelocity(v * (limit / speed));
        }
    }

    ~Impl() {
        // The world holds raw pointers to the bodies, so they are taken out before the records
        // that own them are freed.
        for (auto& b : bodies)
            if (b->inWorld) world.removeRigidBody(b->body.get());
        bodies.clear();
    }

    Body* Find(const GameObject& obj) const {
        auto it = index.find(&obj);
        return it == index.end() ? nullptr : it->second;
    }

    // Collects every collider, enabled or not, because Signature and BuildShape test the flag
    // themselves and a switch then needs no new lookup. Of several Rigidbody or ConstantForce
    // components the first one counts.
    void Lookup(Body& b) {
        b.lookup = false;
        b.colliders.clear();
        b.rb = nullptr;
        b.constant = nullptr;
        for (auto& c : b.obj->components()) {
            if (auto* col = dynamic_cast<Collider*>(c.get())) b.colliders.push_back(col);
            else if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !b.rb) b.rb = rb;
            else if (auto* cf = dynamic_cast<ConstantForce*>(c.get()); cf && !b.constant) b.constant = cf;
        }
    }

    // Flattens what the shape and the kind of body depend on into numbers; BeforeStep rebuilds
    // when the list differs from the stored one. A dynamic object at scale 1 with a centred solid
    // sphere of radius 0.5 gives 1, 1, 1, 1, 0, 0, 0, 0, 1, 0.5. A value that affects the shape
    // but is not listed here would not cause a rebuild.
    static void Signature(const Body& b, std::vector<float>& sig) {
        sig.clear();
        const glm::vec3 s = b.obj->transform().lossyScale();
        sig.insert(sig.end(), {s.x, s.y, s.z});
        sig.push_back(b.rb ? (b.rb->isKinematic ? 2.0f : 1.0f) : 0.0f);
        for (const Collider* c : b.colliders) {
            if (!c->enabled) continue;
            sig.insert(sig.end(), {c->center.x, c->center.y, c->center.z, c->isTrigger ? 1.0f : 0.0f});
            if (auto* sp = dynamic_cast<const SphereCollider*>(c)) {
                sig.insert(sig.end(), {float(kSphere), sp->radius});
            } else if (auto* bx = dynamic_cast<const BoxCollider*>(c)) {
                sig.insert(sig.end(), {float(kBox), bx->size.x, bx->size.y, bx->size.z});
            } else if (auto* cy = dynamic_cast<const CylinderCollider*>(c)) {
                sig.insert(sig.end(), {float(kCylinder), cy->radius, cy->height});
            } else if (auto* co = dynamic_cast<const ConeCollider*>(c)) {
                sig.insert(sig.end(), {float(kCone), co->radius, co->height});
            } else if (auto* me = dynamic_cast<const MeshCollider*>(c)) {
                // Vertices are not compared one by one. The revision stands for them, so replacing
                // a mesh by one of equal size is noticed through SetMesh.
                sig.insert(sig.end(), {float(kMesh), float(me->revision()), float(me->vertices.size()),
                                       float(me->indices.size())});
            }
        }
    }

    // One collider's shape at the given world scale; null when it has nothing to collide with.
    btCollisionShape* MakeShape(Body& b, const Collider& c, const glm::vec3& signedScale) {
        // A mirrored sphere, box, cylinder or cone is the same shape, so they use the absolute
        // scale. Meshes use the signed one, since their vertices do change sides.
        const glm::vec3 s = glm::abs(signedScale);
        std::unique_ptr<btCollisionShape> shape;
        if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
            const float r = std::max(std::abs(sp->radius), kMinExtent);
            // The tolerance is relative to the largest axis: (2, 2, 2.0001) still counts as even
            // and gives a plain sphere, while (1, 1, 2) gives an ellipsoid.
            if (MaxOf(s) - MinOf(s) <= 1e-4f * MaxOf(s)) {
                shape = std::make_unique<btSphereShape>(std::max(r * MaxOf(s), kMinExtent));
            } else {
                // Scaled unevenly the ball is drawn as an ellipsoid, and it collides as one.
                const btVector3 at(0, 0, 0);
                const btScalar radius = r;
                auto ellipsoid = std::make_unique<btMultiSphereShape>(&at, &radius, 1);
                // The floor is divided by r because the scale is multiplied by the radius again:
                // for r = 0.5 the smallest scale is 0.002, which leaves a half-axis of 0.001.
                ellipsoid->setLocalScaling(Bt(glm::max(s, glm::vec3(kMinExtent / r))));
                shape = std::move(ellipsoid);
            }
        } else if (auto* bx = dynamic_cast<const BoxCollider*>(&c)) {
            // Bullet takes half sizes: size 1 at scale (2, 1, 1) gives (1, 0.5, 0.5).
            shape = std::make_unique<btBoxShape>(Bt(glm::max(glm::abs(bx->size) * 0.5f * s, glm::vec3(kMinExtent))));
        } else if (auto* cy = dynamic_cast<const CylinderCollider*>(&c)) {
            // The section stays round, so the larger of the x and z scales sets the radius. Bullet
            // takes half the height here but the full height for the cone below: radius 0.5 and
            // height 1 at scale (2, 3, 1) give radius 1 with 1.5 for the cylinder and 3 for the
            // cone.
            const float r = std::max(std::abs(cy->radius) * std::max(s.x, s.z), kMinExtent);
            const float h = std::max(std::abs(cy->height) * 0.5f * s.y, kMinExtent);
            shape = std::make_unique<btCylinderShape>(btVector3(r, h, r));
        } else if (auto* co = dynamic_cast<const ConeCollider*>(&c)) {
            const float r = std::max(std::abs(co->radius) * std::max(s.x, s.z), kMinExtent);
            const float h = std::max(std::abs(co->height) * s.y, kMinExtent);
            shape = std::make_unique<btConeShape>(r, h);
        } else if (auto* me = dynamic_cast<const MeshCollider*>(&c)) {
            const std::size_t nv = me->vertices.size();
            const std::size_t nt = me->indices.size() / 3;
            if (nv < 3 || nt == 0) return nullptr;
            // Bullet follows the indices without checking them, so one that is out of range must
            // be caught before the tree is built.
            for (std::uint32_t i : me->indices)
                if (i >= nv) {
                    Debug::Log("MeshCollider on '" + b.obj->name + "' has an index past its vertices; it is ignored");
                    return nullptr;
                }
            auto mesh = std::make_unique<MeshData>();
            mesh->vertices.reserve(nv * 3);
            // The centre and the scale are baked into the vertices, so the edge information
            // matches what the ball touches.
            for (const glm::vec3& v : me->vertices) {
                const glm::vec3 w = (v + c.center) * signedScale;
                mesh->vertices.insert(mesh->vertices.end(), {w.x, w.y, w.z});
            }
            // Indices left over after the last full triangle are dropped: 8 indices make 2
            // triangles and 6 are copied.
            mesh->indices.assign(me->indices.begin(), me->indices.begin() + std::ptrdiff_t(nt * 3));
            mesh->array = std::make_unique<btTriangleIndexVertexArray>(int(nt), mesh->indices.data(), int(3 * sizeof(int)),
                                                                       int(nv), mesh->vertices.data(),
                                                                       int(3 * sizeof(btScalar)));
            auto tri = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true, true);
            mesh->info = std::make_unique<btTriangleInfoMap>();
            // Works out how neighbouring triangles meet and attaches the result to the shape.
            // ContactAdded depends on it to tell an inner edge from a real one.
            btGenerateInternalEdgeInfo(tri.get(), mesh->info.get());
            b.meshes.push_back(std::move(mesh));
            shape = std::move(tri);
        }
        if (!shape) return nullptr;
        btCollisionShape* raw = shape.get();
        // The record owns the shape from here on; the returned pointer stays valid until DropBody.
        b.shapes.push_back(std::move(shape));
        return raw;
    }

    // Undoes Build from the outside in: out of the world, away from the Rigidbody, then the body
    // before the motion state, shapes and mesh data it refers to. It writes to the Rigidbody, so
    // that component must still exist.
    void DropBody(Body& b) {
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
        if (b.rb) b.rb->body_ = nullptr;
        b.body.reset();
        b.motion.reset();
        b.shapes.clear();
        b.meshes.clear();
        b.root = nullptr;
        b.primary = nullptr;
    }

    // The collision shape of `b` from its enabled colliders (one shape, a compound of several, or
    // an empty one for a rigidbody without colliders); false when there is nothing to simulate.
    bool BuildShape(Body& b, bool& hasMesh) {
        const glm::vec3 scale = b.obj->transform().lossyScale();
        struct Part {
            btCollisionShape* shape;
            glm::vec3 offset;
        };
        std::vector<Part> parts;
        hasMesh = false;
        bool allTriggers = true;
        for (Collider* c : b.colliders) {
            if (!c->enabled) continue;
            btCollisionShape* shape = MakeShape(b, *c, scale);
            if (!shape) continue;
            // A mesh has its centre baked into the vertices, so adding the offset again would
            // shift it twice. For other shapes a centre of (0, 1, 0) at scale 2 gives an offset of
            // (0, 2, 0).
            const bool mesh = shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
            hasMesh |= mesh;
            // One solid collider makes the whole body solid; it is a trigger only when all the
            // parts used are.
            allTriggers &= c->isTrigger;
            // The first enabled collider with a usable shape supplies the material for the whole
            // body.
            if (!b.primary) b.primary = c;
            parts.push_back({shape, mesh ? glm::vec3(0.0f) : c->center * scale});
        }
        if (parts.empty()) {
            if (!b.rb) return false;  // nothing to simulate
            b.shapes.push_back(std::make_unique<btEmptyShape>());
            b.root = b.shapes.back().get();
            allTriggers = false;
        } else if (parts.size() == 1 && parts[0].offset == glm::vec3(0.0f)) {
            // A single centred shape is used directly; a compound is needed only to shift a part
            // or to join several.
            b.root = parts[0].shape;
        } else {
            auto compound = std::make_unique<btCompoundShape>();
            for (const Part& p : parts) {
                btTransform local;
                local.setIdentity();
                local.setOrigin(Bt(p.offset));
                // The compound does not own its children; they stay in b.shapes beside it.
                compound->addChildShape(local, p.shape);
            }
            b.root = compound.get();
            b.shapes.push_back(std::move(compound));
        }
        b.trigger = allTriggers;
        return true;
    }

    // Continuous collision for anything that moves more than half its thickness in a step.
    static void EnableContinuousCollision(Body& b) {
        btTransform id;
        id.setIdentity();
        btVector3 lo, hi;
        b.root->getAabb(id, lo, hi);
        const btVector3 ext = (hi - lo) * 0.5f;
        const float inner = std::min(ext.x(), std::min(ext.y(), ext.z()));
        if (inner > 0.0f && std::isfinite(inner)) {
            // For a ball of radius 0.5 the sweep starts once it moves more than 0.25 in a step,
            // which at 0.02 s is 12.5 units per second. The swept sphere has radius 0.4 and so
            // stays inside the ball.
            b.body->setCcdMotionThreshold(inner * 0.5f);
            b.body->setCcdSweptSphereRadius(inner * 0.8f);
        }
    }

    // Builds (or rebuilds, after a change of shape, scale or kind) the body of `b`.
    void Build(Body& b) {
        btTransform carried;
        btVector3 linVel(0, 0, 0), angVel(0, 0, 0);
        const bool had = b.body != nullptr;
        // A rebuild during play goes on with the old body's pose and velocities, which have to be
        // read before DropBody frees it. A first build takes the velocities that were set on the
        // Rigidbody before it had a body.
        if (had) {
            carried = b.body->getWorldTransform();
            linVel = b.body->getLinearVelocity();
            angVel = b.body->getAngularVelocity();
        } else if (b.rb) {
            linVel = Bt(b.rb->pendingVelocity_);
            angVel = Bt(b.rb->pendingAngularVelocity_);
        }
        DropBody(b);

        const Transform& t = b.obj->transform();
        bool hasMesh = false;
        // No body is made for an object with neither a usable collider nor a Rigidbody. BeforeStep
        // then skips it and tries again at the next step.
        if (!BuildShape(b, hasMesh)) return;

        b.dynamic = b.rb && !b.rb->isKinematic;
        // Bullet's triangle mesh shape is a surface meant for bodies that do not move freely and
        // has no inertia of its own. The message is logged once per object although rebuilds may
        // pass here often.
        if (b.dynamic && hasMesh) {
            if (!b.warnedMesh)
                Debug::Log("MeshCollider on '" + b.obj->name + "' cannot move freely; its Rigidbody acts as kinematic");
            b.warnedMesh = true;
            b.dynamic = false;
        }
        b.unitInertia = btVector3(0, 0, 0);
        if (b.dynamic) b.root->calculateLocalInertia(1.0f, b.unitInertia);
        const float mass = b.dynamic ? std::max(b.rb->mass, kMinMass) : 0.0f;

        btTransform pose;
        pose.setIdentity();
        if (had) pose = carried;
        else PoseOf(t, pose);
        b.motion = std::make_unique<btDefaultMotionState>(pose);
        btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), b.root, b.unitInertia * mass);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        int flags = b.body->getCollisionFlags();
        // Mass 0 alone would make the body static. The kinematic flag makes Bullet fetch its pose
        // from the motion state in each step and derive a velocity, so that it can push a ball.
        if (!b.dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // Bullet still finds contacts for a trigger but the solver does not act on them.
        if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // Without this flag Bullet does not call ContactAdded for the body.
        if (hasMesh) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        b.body->setCollisionFlags(flags);
        // The body never falls asleep, so a new force, velocity or pose takes effect without
        // waking it first.
        b.body->setActivationState(DISABLE_DEACTIVATION);
        b.appliedMass = b.appliedDrag = b.appliedAngularDrag = -1.0f;
        b.appliedGravity = -1;
        if (b.dynamic) {
            EnableContinuousCollision(b);
            b.body->setLinearVelocity(linVel);
            b.body->setAngularVelocity(angVel);
        }
        if (b.rb) b.rb->body_ = b.body.get();
        // Only a first body is placed from the transform; a rebuilt one keeps the pose it carried
        // over.
        b.place = !had;
    }

    void ApplyRigidbodySettings(Body& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (rb.mass != b.appliedMass) {
            const float m = std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.0f;
            body.setMassProps(m, b.unitInertia * m);
            body.updateInertiaTensor();
            // The raw value is stored, not the clamped one; otherwise a mass of 0 would look
            // changed in every step.
            b.appliedMass = rb.mass;
            b.appliedGravity = -1;  // the weight depends on the mass
        }
        if (rb.drag != b.appliedDrag || rb.angularDrag != b.appliedAngularDrag) {
            // Bullet's damping is a fraction between 0 and 1, so larger values are cut to 1, and
            // non-finite ones count as no damping.
            auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
            body.setDamping(clamp01(rb.drag), clamp01(rb.angularDrag));
            b.appliedDrag = rb.drag;
            b.appliedAngularDrag = rb.angularDrag;
        }
        const int gravity = rb.useGravity ? 1 : 0;
        if (gravity != b.appliedGravity) {
            if (rb.useGravity) {
                body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                body.setGravity(Bt(appliedGravity));
            } else {
                // With this flag Bullet leaves the body's gravity alone when it is added to the
                // world or the world's gravity changes; setting zero alone would not last.
                body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
                body.setGravity(btVector3(0, 0, 0));
            }
            b.appliedGravity = gravity;
        }
    }

    void SetPoses(Body& b, const btTransform& pose, bool resetPrevious) {
        if (!b.rb) return;
        const glm::vec3 p = Glm(pose.getOrigin());
        const glm::quat q = Glm(pose.getRotation());
        b.rb->position_ = p;
        b.rb->rotation_ = q;
        // Drawing blends from the previous pose to the latest. After a jump, or for the first
        // pose, both are made equal so the object is not drawn sliding across the gap.
        if (resetPrevious || !b.rb->hasPoses_) {
            b.rb->prevPosition_ = p;
            b.rb->prevRotation_ = q;
        }
        b.rb->hasPoses_ = true;
    }

    // Puts the body where its transform is, with no motion carried over from the old pose.
    void Place(Body& b) {
        btTransform pose;
        if (!PoseOf(b.obj->transform(), pose)) return;
        b.body->setWorldTransform(pose);
        // Bullet derives a placed body's velocity from the difference between this pose and the
        // new one. If the old pose stayed here, a jump of 10 units in a 0.02 s step would count as
        // 500 units per second.
        b.body->setInterpolationWorldTransform(pose);
        b.motion->setWorldTransform(pose);
        // A dynamic body keeps its velocity, because Build may just have given it the one set
        // before it existed.
        if (!b.dynamic) {
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
        }
        SetPoses(b, pose, true);
        b.writtenVersion = b.obj->transform().version();
    }

    // Brings each record up to date in an order where every stage needs the one before: find the
    // components, leave the world if inactive, rebuild on a changed signature, enter the world,
    // then feed in settings, forces and pose.
    void BeforeStep() {
        // A non-finite gravity is ignored and the last good one stays. Bullet passes a new value
        // on to the bodies already in the world.
        if (Physics::gravity != appliedGravity && Finite(Physics::gravity)) {
            appliedGravity = Physics::gravity;
            world.setGravity(Bt(appliedGravity));
        }
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            Body& b = *bodies[i];
            if (b.lookup) Lookup(b);
            if (!b.obj->activeInHierarchy()) {
                if (b.inWorld) {
                    // The body is kept while the object is inactive. Setting place makes it start
                    // from the transform when it returns, wherever it has been moved meanwhile.
                    world.removeRigidBody(b.body.get());
                    b.inWorld = false;
                    b.place = true;
                }
                continue;
            }
            Signature(b, scratch);
            if (!b.body || scratch != b.signature) {
                // Swapping reuses both buffers; the old list left in scratch is cleared by the
                // next call of Signature.
                b.signature.swap(scratch);
                Build(b);
            }
            if (!b.body) continue;
            if (!b.inWorld) {
                if (b.place) Place(b);
                b.place = false;
                // Bullet chooses the collision group from the flags set in Build, so two bodies
                // that are not dynamic do not collide with each other.
                world.addRigidBody(b.body.get());
                b.inWorld = true;
                b.id = nextId++;  // contacts from before do not carry over
                b.writtenVersion = b.obj->transform().version();
            }
            if (b.dynamic) {
                ApplyRigidbodySettings(b);
                if (b.obj->transform().version() != b.writtenVersion) {
                    // Game code moved the object: teleport, keep the velocity.
                    btTransform pose;
                    if (PoseOf(b.obj->transform(), pose)) {
                        b.body->setWorldTransform(pose);
                        b.body->setInterpolationWorldTransform(pose);
                        b.motion->setWorldTransform(pose);
                        SetPoses(b, pose, true);
                    }
                    // Recorded even when the pose was refused, so a bad transform is not tried
                    // again until it changes.
                    b.writtenVersion = b.obj->transform().version();
                }
                if (b.constant && b.constant->enabled) {
                    // Bullet clears the forces after a step, so a constant one is added afresh
                    // each time. A force of 10 on mass 2 adds 0.1 to the speed in a step of 0.02
                    // s.
                    if (Finite(b.constant->force)) b.body->applyCentralForce(Bt(b.constant->force));
                    if (Finite(b.constant->torque)) b.body->applyTorque(Bt(b.constant->torque));
                }
                b.body->applyCentralForce(Bt(b.rb->force_));
                b.body->applyTorque(Bt(b.rb->torque_));
                // Forces gathered from game code since the last step act in one step only.
                b.rb->force_ = b.rb->torque_ = glm::vec3(0.0f);
                b.velocityBeforeStep = Glm(b.body->getLinearVelocity());
                if (b.rb->hasPoses_) {
                    // The latest pose becomes the previous one before AfterStep stores the new
                    // one.
                    b.rb->prevPosition_ = b.rb->position_;
                    b.rb->prevRotation_ = b.rb->rotation_;
                }
            } else {
                // Kinematic: Bullet reads the new pose in the step and derives the velocity.
                btTransform pose;
                // If the transform is not finite, the last good pose stays in the motion state and
                // the body stands still.
                if (PoseOf(b.obj->transform(), pose)) b.motion->setWorldTransform(pose);
                if (b.rb) {
                    if (b.rb->hasPoses_) {
                        b.rb->prevPosition_ = b.rb->position_;
                        b.rb->prevRotation_ = b.rb->rotation_;
                    }
                }
            }
        }
    }

    void AfterStep() {
        for (auto& bp : bodies) {
            Body& b = *bp;
            if (!b.inWorld) continue;
            if (b.dynamic) {
                const btTransform& pose = b.body->getWorldTransform();
                const glm::vec3 p = Glm(pose.getOrigin());
                const glm::quat q = Glm(pose.getRotation());
                // A simulated pose that is not finite is kept out of the transform, where it would
                // spread to the children.
                if (Finite(p) && Finite(q)) {
                    b.obj->transform().SetPosition(p);
                    b.obj->transform().SetRotation(q);
                }
                SetPoses(b, pose, false);
            } else if (b.rb) {
                btTransform pose;
                b.motion->getWorldTransform(pose);
                SetPoses(b, pose, false);
            }
        }
        // A second pass: writing a parent moves its children's versions too.
        for (auto& bp : bodies)
            if (bp->inWorld && bp->dynamic) bp->writtenVersion = bp->obj->transform().version();
    }

    struct Enter {
        GameObject* a;
        GameObject* b;
        glm::vec3 point, normal, velocityA, velocityB;
    };

    // Sends collision-enter for pairs that touch now and did not after the last step. It runs
    // after AfterStep, so the transforms already show the new poses when handlers are called.
    void Contacts() {
        current.clear();
        enters.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const auto* ba = static_cast<const Body*>(m->getBody0()->getUserPointer());
            const auto* bb = static_cast<const Body*>(m->getBody1()->getUserPointer());
            if (!ba || !bb || ba->trigger || bb->trigger) continue;
            // Touching: a point inside the other shape, or one the solver had to push on. Bullet
            // stops a ball a hair before the surface (its contacts look ahead), so a resting ball
            // hovers around distance 0 and a bounce can happen at a small positive distance;
            // the pushed-on test keeps both counted as one unbroken touch.
            int deepest = -1;
            btScalar depth = BT_LARGE_FLOAT;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                // Of the points that count as touching, the deepest is reported. Given distances
                // 0.01 without impulse, 0.002 with impulse and -0.001 without, the first is passed
                // over and the third is chosen.
                if ((pt.getDistance() < 0 || pt.getAppliedImpulse() > 0) && pt.getDistance() < depth) {
                    depth = pt.getDistance();
                    deepest = j;
                }
            }
            if (deepest < 0) continue;
            const std::uint64_t key = PairKey(ba->id, bb->id);
            // The pair sets are a handful of keys, kept in vectors that reuse their storage
            // (no allocation per step): `current` is searched as it grows, `previous` is sorted.
            if (std::find(current.begin(), current.end(), key) != current.end()) continue;
            current.push_back(key);
            if (std::binary_search(previous.begin(), previous.end(), key)) continue;
            const btManifoldPoint& pt = m->getContactPoint(deepest);
            auto velocityOf = [](const Body& x) {
                // A placed body's velocity is the one Bullet derived for this step, after the
                // speed limit.
                return x.dynamic ? x.velocityBeforeStep : Glm(x.body->getLinearVelocity());
            };
            enters.push_back({ba->obj, bb->obj, Glm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                              Glm(pt.m_normalWorldOnB), velocityOf(*ba), velocityOf(*bb)});
        }
        // The search in `previous` at the next step needs sorted keys.
        std::sort(current.begin(), current.end());
        previous.swap(current);
        // Sent only once the walk over the manifolds is finished and the pair sets are stored, so
        // a handler that changes the physics world does not disturb either.
        for (const Enter& e : enters) {
            GameObjectRef ra = e.a->ref(), rb = e.b->ref();
            // The normal points from the other object towards the one told.
            scene.SendCollisionEnter(*e.a, Collision{rb, e.point, e.normal, e.velocityB - e.velocityA});
            // Each side gets the other's velocity minus its own. When a ball (a) falls at (0, -5,
            // 0) on a still board (b), the ball is told (0, 5, 0) with normal (0, 1, 0), and the
            // board gets both with the sign turned.
            scene.SendCollisionEnter(*e.b, Collision{ra, e.point, -e.normal, e.velocityA - e.velocityB});
        }
    }

    // Bullet's default pools hold 4096 contact manifolds and collision algorithms (3.6 MB); a
    // board, a ball and a few power-ups need a handful, and a full pool falls back to the heap.
    static btDefaultCollisionConstructionInfo SmallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 128;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
        return info;
    }

    Scene& scene;
    btDefaultCollisionConfiguration config{SmallPools()};
    // Members are built in this order and destroyed in reverse. The world keeps pointers to the
    // dispatcher, broadphase and solver, so it must come after them.
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<Body>> bodies;  // in registration order, so runs repeat exactly
    // Points to the records owned by `bodies`, which stay at their address when that vector grows.
    // Register and BeforeDestroy change both together.
    std::unordered_map<const GameObject*, Body*> index;
    std::vector<std::uint64_t> previous, current;  // touching pairs after the last step / this one
    std::vector<Enter> enters;
    std::vector<float> scratch;
    glm::vec3 appliedGravity{0.0f};
    std::uint32_t nextId = 1;
};

// The scene can then ask this object for the blended matrices of InterpolatedMatrix.
PhysicsSystem::PhysicsSystem(Scene& scene) : impl_(std::make_unique<Impl>(scene)) { scene.poseSource = this; }

bool PhysicsSystem::InterpolatedMatrix(const GameObject& obj, float alpha, glm::mat4& out) const {
    const auto* rb = obj.GetComponent<Rigidbody>();
    // Only a free dynamic object without a parent is blended; for the rest the result is false and
    // `out` is untouched.
    if (!rb || rb->isKinematic || obj.transform().parent()) return false;
    glm::vec3 latest = rb->InterpolatedPosition(1.0f);
    // Moved by code since the last step: draw it where it was put.
    if (glm::length(obj.transform().position() - latest) > 1e-4f) return false;
    // Position and rotation are blended but the scale is the transform's current one, since the
    // physics stores no scale in its poses.
    out = glm::translate(glm::mat4(1.0f), rb->InterpolatedPosition(alpha)) *
          glm::mat4_cast(rb->InterpolatedRotation(alpha)) * glm::scale(glm::mat4(1.0f), obj.transform().lossyScale());
    return true;
}
// Defined here because unique_ptr needs the complete Impl to delete it.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::Register(GameObject& obj) {
    if (Body* b = impl_->Find(obj)) {
        // Registering again is how a change of components is reported: the record and its body
        // stay, and the next step searches the components anew.
        b->lookup = true;
        return;
    }
    auto b = std::make_unique<Body>();
    b->obj = &obj;
    impl_->index.emplace(&obj, b.get());
    impl_->bodies.push_back(std::move(b));
}

void PhysicsSystem::BeforeDestroy(GameObject& obj) {
    Body* b = impl_->Find(obj);
    if (!b) return;
    // Has to run before the object's components are destroyed, because DropBody clears a pointer
    // in the Rigidbody.
    impl_->DropBody(*b);
    impl_->index.erase(&obj);
    auto& v = impl_->bodies;
    // Erasing keeps the others in their order, on which repeatable runs depend.
    v.erase(std::find_if(v.begin(), v.end(), [b](auto& p) { return p.get() == b; }));
}

void PhysicsSystem::FixedStep(float dt) {
    // The negated comparison also rejects NaN; nothing is stepped or reported for such a dt.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    impl_->BeforeStep();
    // With 0 substeps Bullet advances once by exactly dt. A positive count would make it divide
    // time by its own fixed step and keep a remainder.
    impl_->world.stepSimulation(dt, 0);
    impl_->AfterStep();
    impl_->Contacts();
}

btDiscreteDynamicsWorld& PhysicsSystem::world() { return impl_->world; }

// Null until the first step has built the body, and for an object with nothing to simulate. A
// rebuild replaces the body, so the pointer should not be kept across steps.
btRigidBody* PhysicsSystem::BodyOf(const GameObject& obj) const {
    Body* b = impl_->Find(obj);
    return b ? b->body.get() : nullptr;
}

}  // namespace engine
