#include "interaction/InteractionComponents.h"

#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovIKZone.h"
#include "interaction/ZovInteractor.h"

void registerInteractionComponents(engine::ComponentRegistry& registry) {
  registry.add<ZovInteractor>();
  registry.add<ZovGrabInteractable>();
  registry.add<ZovIKZone>();
}
