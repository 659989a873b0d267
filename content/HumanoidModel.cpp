/*
 * Builds a humanoid of the given height under its object, once. Both kinds start from the same
 * skeleton: the physical one is handed to the ragdoll builder and ends there, while the animated
 * one gets bones, then skin, animator, avatar and controller.
 */
#include "content/HumanoidModel.h"

#include "content/HumanoidAssets.h"
#include "content/HumanoidBodyMesh.h"
#include "content/HumanoidRagdoll.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/math/MathUtil.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using namespace engine;

void HumanoidModel::visit(FieldVisitor& v) {
  v.field("height", height);
  v.field("kind", kind, {"Animated", "Physical"});
  v.field("controller", controller);
}

// A child named Hips is the only sign of a finished build, so renaming it would make a copy build
// a second body.
bool HumanoidModel::built() const { return transform().find("Hips") != nullptr; }

void HumanoidModel::onCreate() {
  if (built()) return;
  const HumanoidSkeleton s = makeHumanoidSkeleton(height);
  if (kind == Kind::Physical) {
    buildHumanoidRagdoll(scene(), s, transform());
    return;
  }
  buildHumanoidBones(scene(), s, transform());
  // An existing renderer, even a disabled one, is left alone and no skin is added.
  if (!gameObject().getComponent<SkinnedMeshRenderer>()) addHumanoidSkin(gameObject(), s);
  Animator* a = gameObject().getComponent<Animator>();
  if (!a) a = &gameObject().addComponent<Animator>();
  a->setAvatar(makeHumanoidAvatar(s, "Humanoid" + formatFloat(s.height)));
  // The system is looked up, never added: creation can run inside the world's loop over its
  // systems (a scene load). Without one the animator reports it.
  AnimationSystem* system = scene().hasWorld() ? world().system<AnimationSystem>() : nullptr;
  // The "Humanoid" avatar stands for the whole asset set, so later models skip registration.
  if (system && !system->assets().avatar("Humanoid")) registerHumanoidAssets(system->assets());
  // A controller already set on the animator wins over the field.
  if (!controller.empty() && !a->controller()) a->setController(std::string_view(controller));
}
