#include "weapons/WeaponComponents.h"

#include "weapons/AutoGun.h"
#include "weapons/DestroyAfter.h"
#include "weapons/EotechReticle.h"
#include "weapons/Gun.h"
#include "weapons/GunAnimation.h"
#include "weapons/GunMagazine.h"
#include "weapons/GunParticleEffectRef.h"
#include "weapons/MagazineSnapZone.h"
#include "weapons/ParticleEffectsImpact.h"
#include "weapons/RechargeBarrel.h"
#include "weapons/RechargingHandle.h"
#include "weapons/SoundManager.h"

void registerWeaponComponents(engine::ComponentRegistry& registry) {
  registry.add<Gun>();
  registry.add<GunAnimation>();
  registry.add<GunMagazine>();
  registry.add<ParticleEffectsImpact>();
  registry.add<GunParticleEffectRef>();
  registry.add<SoundManager>();
  registry.add<AutoGun>();
  registry.add<EotechReticle>();
  registry.add<DestroyAfter>();
  registry.add<MagazineSnapZone>();
  registry.add<RechargingHandle>();
  registry.add<RechargeBarrel>();
}
