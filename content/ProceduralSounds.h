#pragma once
// The game's sounds, made from code (no recorded assets): each is a named clip generated on
// first use, deterministic sample for sample. Mono 44.1 kHz unless noted.
//   "click"          30 ms   UI and trigger click
//   "gunshot"        0.6 s   crack and boom of a shot
//   "impactLight", "impactMedium", "impactHeavy"   thuds of rising strength and length
//   "metalClink"     0.6 s   inharmonic ring of struck metal
//   "bladeSlice"     0.3 s   rising hiss of a cut
//   "explosion"      2.5 s   blast and rumble
//   "engineLoop"     1 s     motor hum, seamless when looped
//   "musicLoop"      8 s     stereo, four bars at 120 bpm, seamless when looped
//   "slowMotion"     5 s     drone, heartbeat and whoosh of a slow-motion episode
//   "zombieIdle", "zombieWalk", "zombieAttack"   moans, shorter and rougher in that order
//   "plasmaCharge"   0.5 s   rising hum of a plasma shot charging
#include "engine/audio/AudioAssets.h"

#include <string_view>
#include <vector>

// The names above, in that order.
const std::vector<std::string_view>& proceduralSoundNames();
// Makes one of them; null for another name.
engine::AudioClipHandle makeProceduralSound(std::string_view name);
// Registers every one as a generator (made when first asked for).
void registerProceduralSounds(engine::AudioAssets& assets);

