#pragma once
// Procedural clips for the humanoid of HumanoidSkeleton (rotations relative to its T-pose):
// Idle, WalkSlow (0.8 m/s), Walk (1.4 m/s), Jog (2.5 m/s), Run (4.5 m/s), WalkBack,
// StrafeLeft, StrafeRight, CrouchIdle, CrouchWalk, BoxingGuard, Boxing (alternating jabs),
// PunchLeft, PunchRight, AimRifle, AimPistol, HitFront, HitBack, HitLeft, HitRight,
// GetUpBack, GetUpFront (lying on the back / the front to standing),
// GripOpen and GripClosed (fingers only). Cycle lengths match the stride at each speed, so a
// walk plays with the feet roughly fixed on the ground when the body moves at that speed.
#include "engine/animation/AnimationClip.h"

#include <vector>

// All clips above, sampled at 30 keys per second (built on the first call, then shared).
std::vector<engine::ClipHandle> makeHumanoidClips();

// The ground speed (m/s) each locomotion clip was made for (0 for the others).
float humanoidClipSpeed(const engine::AnimationClip& c);
