/*
 * Passes thirteen component types to the engine's registry from one function, so a further
 * component of this folder needs both its header included here and its own line in the list.
 */
#include "interaction/InteractionComponents.h"

#include "interaction/FixLocalPosition.h"
#include "interaction/GrabPositionVisible.h"
#include "interaction/KeepPositionWhenUngrabbed.h"
#include "interaction/SimpleGrab.h"
#include "interaction/UntrackWhenUngrabbed.h"
#include "interaction/XRDirectInteractor.h"
#include "interaction/XRGrabInteractable.h"
#include "interaction/ZovForceGrab.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovIKZone.h"
#include "interaction/ZovInteractor.h"
#include "interaction/ZovRayInteractor.h"
#include "interaction/ZovWeaponTwoHandHelper.h"

// The types go in as template arguments, so no component object is created here, and the caller
// keeps ownership of the registry, which is taken by reference.
void registerInteractionComponents(engine::ComponentRegistry& registry) {
  registry.add<ZovInteractor>();
  registry.add<ZovGrabInteractable>();
  registry.add<ZovIKZone>();
  registry.add<FixLocalPosition>();
  registry.add<GrabPositionVisible>();
  registry.add<KeepPositionWhenUngrabbed>();
  registry.add<SimpleGrab>();
  registry.add<UntrackWhenUngrabbed>();
  registry.add<XRDirectInteractor>();
  registry.add<XRGrabInteractable>();
  registry.add<ZovWeaponTwoHandHelper>();
  registry.add<ZovRayInteractor>();
  registry.add<ZovForceGrab>();
}
