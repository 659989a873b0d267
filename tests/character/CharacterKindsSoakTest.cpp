// Arena-like soak: two characters of each kind (from their templates) against a scripted player
// who walks a circle among them and shoots the nearest living one every few seconds. Over the
// run no pose turns NaN or flies off, nothing crashes, and the deaths are counted and match the
// team registry. The length is ZOV_KINDS_SOAK_SECONDS (default 120 s of game time; 30 s under
// the sanitizers, which run it several times slower).
#include "KindsWorld.h"

#include "npc/AlienNPCLogik.h"
#include "npc/BaseNPCLogic.h"
#include "npc/EnemyNPCLogic.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace chartest;

double soakSeconds() {
  if (const char* env = std::getenv("ZOV_KINDS_SOAK_SECONDS"); env && *env) return std::atof(env);
#if defined(__SANITIZE_ADDRESS__)
  return 30;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return 30;
#endif
#endif
  return 120;
}

struct Fighter {
  GameObject* root = nullptr;
  bool alive() const {
    if (auto* b = root->getComponent<BaseNPCLogic>()) return b->status.alive;
    if (auto* a = root->getComponent<AlienNPCLogik>()) return a->alive;
    return false;
  }
};

bool finitePose(const Transform& t) {
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
         std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) && p.magnitude() < 1000;
}

TEST(CharacterKindsSoak, EightCharactersOfAllKindsAgainstAScriptedPlayer) {
  const double seconds = soakSeconds();
  KindsWorld w({0, 0, 0});
  w.wall({4, 1, 4}, {2, 2, 0.4f});
  w.wall({-5, 1, -2}, {0.4f, 2, 3});
  const char* kinds[] = {"Brawler", "Gunman", "Zombie", "Alien"};
  std::vector<Fighter> fighters;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.785398f;
    GameObject* t = w.assets->templateObject(kinds[i % 4]);
    ASSERT_NE(t, nullptr) << kinds[i % 4];
    GameObject& c = engine::instantiate(*t, {10 * std::sin(a), 0.2f, 10 * std::cos(a)}, Quat::identity());
    c.setName(std::string(kinds[i % 4]) + std::to_string(i));
    fighters.push_back({&c});
  }
  w.step();
  // The gunmen carry their templates' pistols.
  int armed = 0;
  for (Fighter& f : fighters)
    if (auto* e = f.root->getComponent<EnemyNPCLogic>(); e && e->gun) ++armed;
  EXPECT_EQ(armed, 2);

  const int frames = static_cast<int>(seconds * 90);
  int shotsAtCharacters = 0;
  bool allFinite = true;
  std::string firstBad;
  for (int i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) * kStep;
    // The player walks a 6 m circle, once a minute.
    w.movePlayer({6 * std::sin(t * 0.1047f), 0, 6 * std::cos(t * 0.1047f)});
    // Every 2.5 s the nearest living character within 15 m takes a bullet.
    if (i % 225 == 224) {
      Fighter* nearest = nullptr;
      float best = 15;
      for (Fighter& f : fighters) {
        const float d = distance(f.root->transform().position(), w.player->transform().position());
        if (f.alive() && d < best) {
          best = d;
          nearest = &f;
        }
      }
      if (nearest) {
        nearest->root->getComponent<CommonNPCTriggers>()->OnNPCGotShot();
        ++shotsAtCharacters;
      }
    }
    w.step();
    if (i % 45 == 0) {
      std::vector<Rigidbody*> bodies;
      for (GameObject* r : w.world.scene().roots()) r->getComponentsInChildren(bodies, true);
      for (Rigidbody* b : bodies)
        if (!finitePose(b->transform()) && allFinite) {
          allFinite = false;
          firstBad = b->gameObject().name() + " at " + std::to_string(t) + " s";
        }
    }
  }
  int deaths = 0;
  for (const Fighter& f : fighters) deaths += f.alive() ? 0 : 1;
  EXPECT_TRUE(allFinite) << firstBad;
  EXPECT_EQ(w.living(), static_cast<size_t>(8 - deaths)) << "the registry lists exactly the living";
  EXPECT_GT(shotsAtCharacters, 0);
  if (seconds >= 60) {
    EXPECT_GE(deaths, 2) << "one-shot aliens and worn-down fighters die";
  }
  RecordProperty("deaths", deaths);
  RecordProperty("playerHealthLost", static_cast<int>(100 - w.status->health));
  std::printf("soak %.0f s: %d deaths of 8, %d shots at characters, player lost %.0f health\n", seconds, deaths,
              shotsAtCharacters, 100 - w.status->health);
}

}  // namespace
