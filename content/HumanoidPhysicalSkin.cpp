/*
 * Skins a ragdoll at creation with the mesh for its model's height; if the bones are not built yet
 * it returns and does not try again.
 */
#include "content/HumanoidPhysicalSkin.h"

#include "content/HumanoidBodyMesh.h"
#include "content/HumanoidModel.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"

void HumanoidPhysicalSkin::onCreate() {
  if (gameObject().getComponent<engine::SkinnedMeshRenderer>()) return;
  const HumanoidModel* model = gameObject().getComponent<HumanoidModel>();
  if (!model || !model->built()) return;
  addHumanoidSkin(gameObject(), makeHumanoidSkeleton(model->height));
}
