/*
 * One age counter splits the charge's life into flight, a frozen burst after FlyTime, and the
 * launch of the player with the charge's removal past ParticleTime. The player and the body are
 * looked up once, and a missing one only skips its own step.
 */
#include "weapons/SpringBomb.h"

#include "engine/render/MeshRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"


void SpringBomb::visit(engine::FieldVisitor& v) {
  v.field("FlyTime", FlyTime);
  v.field("ParticleTime", ParticleTime);
  v.field("Velocity", Velocity);
  v.field("ScaleSpeed", ScaleSpeed);
  v.field("Scale", Scale);
  v.field("Effect", Effect);
  v.state("Counter", Counter);
  v.state("Rig", Rig);
  v.state("rigid", rigid);
}

void SpringBomb::applyScale() {
  transform().setLocalScale({Scale, Scale, Scale});
}

void SpringBomb::onFirstUpdate() {
  applyScale();
  if (engine::GameObject* p = scene().findWithTag("Player")) Rig = &p->transform();
  rigid = gameObject().getComponent<engine::Rigidbody>();
}

void SpringBomb::onUpdate() {
  const float dt = world().time().deltaTime();
  Counter += dt;
  Scale += ScaleSpeed * dt;
  applyScale();
  if (Scale > 1) Scale = 1;
  // Entered on every frame of the burst, so what is done here must bear repeating.
  if (FlyTime < Counter && Counter < ParticleTime) {
    if (engine::GameObject* e = Effect.get()) e->setActive(true);
    if (engine::Rigidbody* b = rigid.get(); b && !b->isKinematic()) b->setIsKinematic(true);
    if (auto* mesh = gameObject().getComponent<engine::MeshRenderer>()) mesh->setEnabled(false);
  }
  if (Counter > ParticleTime) {
    // A charge 3 m above and 4 m ahead of the rig gives it 12 m/s up and 16 m/s ahead at the
    // default 20, whatever the distance.
    if (engine::Transform* rig = Rig.get())
      if (auto* rb = rig->gameObject().getComponent<engine::Rigidbody>())
        rb->setVelocity((transform().position() - rig->position()).normalized() * Velocity);
    world().destroy(&gameObject());
  }
}
