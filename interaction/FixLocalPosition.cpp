/*
 * Undoes local movement by restoring a position captured once; rotation and scale stay free.
 */
#include "interaction/FixLocalPosition.h"

#include "engine/scene/Transform.h"

void FixLocalPosition::onFirstUpdate() { LocalPos = transform().localPosition(); }
void FixLocalPosition::onPhysicsStep() { transform().setLocalPosition(LocalPos); }
