// Each kind's template against the scripted player, stepped with the order of components within
// each callback point shuffled: every object's world pose matches the unshuffled run bit for
// bit, frame after frame. A brain, its combat arms, its body's trackers and a carried gun all
// read and write in the same callback points, so a hidden order dependence between them shows
// here within a few frames.
#include "KindsWorld.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace chartest;

struct Pose {
  float v[7];
};

// The carried pistol's own parts are left out (its body is compared): its slide runs back in
// the frame of the shot or the next, by the order of the firearm's two components, which is the
// firearm's matter, not the kinds'.
void collect(GameObject& g, std::map<std::string, Pose>& out) {
  const Transform& t = g.transform();
  if (t.parent() && t.parent()->gameObject().name() == "Pistol" && !t.parent()->parent()) return;
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  out[t.path()] = Pose{{p.x, p.y, p.z, q.x, q.y, q.z, q.w}};
  for (Transform* c : t.children()) collect(c->gameObject(), out);
}

// The poses after each of `frames` frames: a character of the template 6 m from the player.
std::vector<std::map<std::string, Pose>> play(const char* kind, std::optional<uint64_t> shuffle, int frames) {
  KindsWorld w({0, 0, 6});
  if (shuffle) w.world.scene().setShuffleSeed(*shuffle);
  GameObject* t = w.assets->templateObject(kind);
  EXPECT_NE(t, nullptr) << kind;
  std::vector<std::map<std::string, Pose>> poses(static_cast<size_t>(frames));
  if (!t) return poses;
  engine::instantiate(*t, {0, 0.2f, 0}, Quat::identity());
  for (auto& p : poses) {
    w.step();
    for (GameObject* r : w.world.scene().roots()) collect(*r, p);
  }
  return poses;
}

TEST(CharacterKindsOrder, EveryKindStepsBitIdenticallyUnderAShuffledOrder) {
  constexpr int kFrames = 180;  // 2 s: the brawler's wait is over, the gunman has fired
  for (const char* kind : {"Brawler", "Gunman", "Zombie", "Alien"}) {
    SCOPED_TRACE(kind);
    const auto plain = play(kind, std::nullopt, kFrames);
    for (uint64_t seed : {1u, 3u}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed);
      const auto shuffled = play(kind, seed, kFrames);
      int frame = 0;
      for (; frame < kFrames; ++frame) {
        const auto& want = plain[static_cast<size_t>(frame)];
        const auto& got = shuffled[static_cast<size_t>(frame)];
        bool same = want.size() == got.size();
        for (auto it = want.begin(); same && it != want.end(); ++it) {
          auto g = got.find(it->first);
          same = g != got.end() && std::memcmp(&it->second, &g->second, sizeof(Pose)) == 0;
          if (!same) ADD_FAILURE() << "frame " << frame + 1 << ": " << it->first << " differs";
        }
        if (!same) break;
      }
    }
  }
}

}  // namespace
