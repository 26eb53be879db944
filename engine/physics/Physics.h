#pragma once
// Everything game code needs of the physics module.
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
