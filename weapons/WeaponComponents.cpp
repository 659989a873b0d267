/*
 * Passes each weapon component type to the caller's registry through one add<T>() call per type.
 * The type is the only thing each call supplies, so a new weapon component needs both its include
 * above and its own line in the function. The function keeps no state of its own.
 */
#include "weapons/WeaponComponents.h"

// Firearms.
#include "weapons/AutoGun.h"
#include "weapons/DestroyAfter.h"
#include "weapons/EotechReticle.h"
#include "weapons/Gun.h"
#include "weapons/GunAnimation.h"
#include "weapons/GunMagazine.h"
#include "weapons/GunParticleEffectRef.h"
#include "weapons/ParticleEffectsImpact.h"
#include "weapons/SoundManager.h"
// Blades, explosives and launchers.
#include "weapons/Arrow.h"
#include "weapons/Axe.h"
#include "weapons/AxeTrigger.h"
#include "weapons/CrossBow.h"
#include "weapons/DestroyOnNotPlaying.h"
#include "weapons/Granade.h"
#include "weapons/GranadeSplint.h"
#include "weapons/KillSphere.h"
#include "weapons/PlasmaBomb.h"
#include "weapons/RPG.h"
#include "weapons/RPGRocket.h"
#include "weapons/RPGRocketTriggerZone.h"
#include "weapons/SpringBomb.h"
#include "weapons/SpringGun.h"
#include "weapons/ZovExplosion.h"
#include "weapons/ZovKnifePhysics.h"
#include "weapons/ZovKnifeTrigger.h"

// The order of the lines does not place the knife after its friction trackers; ZovKnifePhysics
// gets that from its own executionOrder().
void registerWeaponComponents(engine::ComponentRegistry& registry) {
  // Firearms.
  registry.add<Gun>();
  registry.add<GunAnimation>();
  registry.add<GunMagazine>();
  registry.add<ParticleEffectsImpact>();
  registry.add<GunParticleEffectRef>();
  registry.add<SoundManager>();
  registry.add<AutoGun>();
  registry.add<EotechReticle>();
  registry.add<DestroyAfter>();
  // Blades, explosives and launchers.
  registry.add<ZovKnifePhysics>();
  // ZovKnifedObject has no entry beside the two knife types, because it is a plain record held in
  // ZovKnifePhysics's lists and not a component.
  registry.add<ZovKnifeTrigger>();
  registry.add<Axe>();
  registry.add<AxeTrigger>();
  registry.add<ZovExplosion>();
  registry.add<Granade>();
  registry.add<GranadeSplint>();
  registry.add<PlasmaBomb>();
  registry.add<DestroyOnNotPlaying>();
  registry.add<KillSphere>();
  registry.add<RPG>();
  registry.add<RPGRocket>();
  registry.add<RPGRocketTriggerZone>();
  registry.add<CrossBow>();
  registry.add<Arrow>();
  registry.add<SpringGun>();
  registry.add<SpringBomb>();
}
