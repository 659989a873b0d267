/*
 * Hands the icon material and the label to a FieldVisitor by name.
 */
#include "sandbox/UtilityRef.h"

void UtilityRef::visit(engine::FieldVisitor& v) {
  v.field("iconMaterial", iconMaterial);
  v.field("utilityName", utilityName);
}
