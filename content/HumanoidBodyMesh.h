#pragma once
// The procedural humanoid's skin: skinned meshes made from its body parts, weighted to its
// bones (each piece to its own bone, blended with the bone above near their joint), so an
// animated character is drawn as a body. Bone names are the humanoid bone names, so a
// SkinnedMeshRenderer finds them below the model by name.
#include "content/HumanoidSkeleton.h"
#include "engine/math/Mat4.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <string>

// Rest local-to-model matrix of a bone (model at the origin, facing +z).
engine::Mat4 humanoidRestMatrix(const HumanoidSkeleton& s, engine::HumanBone b);

// The whole body (torso, head, limbs, feet, hands with fingers) in model space.
engine::MeshData makeHumanoidBodyMesh(const HumanoidSkeleton& s);

// One hand with its fingers, in the hand bone's own frame (the hand bone at the origin); bones
// are that hand's humanoid hand and finger bones.
engine::MeshData makeHumanoidHandMesh(const HumanoidSkeleton& s, bool left);

namespace engine {
class GameObject;
}

// Gives a model root (bones already below it) a SkinnedMeshRenderer with the body mesh for
// its skeleton, in a skin colour. The mesh is shared through the world's MeshLibrary when it
// has one (one mesh per height).
void addHumanoidSkin(engine::GameObject& model, const HumanoidSkeleton& s);

// The mesh of that name from the world's MeshLibrary, else made by `make(s, left)` (and added
// to the library when the world has one, so copies of the renderer find it by name).
std::shared_ptr<const engine::MeshData> sharedHumanoidMesh(engine::GameObject& owner, const std::string& meshName,
                                                           engine::MeshData (*make)(const HumanoidSkeleton&, bool),
                                                           const HumanoidSkeleton& s, bool left);
