// Slow motion through the scripted device at 72 frames per second: the time scale, physics
// step, mixer pitch and sound volume over an episode, the real-time length of the episode and
// the physics steps per real second, and a second press during an episode.
#include "../interaction/ray/RayWorld.h"
#include "content/ProceduralSounds.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "sandbox/SlowMoManager.h"

#include <vector>

using namespace raytest;

namespace {

constexpr float kRate = 72.0f;

struct SlowMoWorld : RayWorld {
  SlowMoManager* slowMo = nullptr;
  engine::AudioMixer* mixer = nullptr;
  engine::AudioSource* source = nullptr;

  explicit SlowMoWorld(float maxTime) : RayWorld(kRate) {
    registerProceduralSounds(world.addSystem<engine::AudioSystem>(world).assets());
    GameObject& g = world.scene().createObject("SlowMo");
    mixer = &g.addComponent<engine::AudioMixer>();
    source = &g.addComponent<engine::AudioSource>();
    source->playOnAwake = false;
    slowMo = &g.addComponent<SlowMoManager>();
    slowMo->mixer = mixer;
    slowMo->slowmoClip = "explosion";  // 2.5 s: it ends and starts again within an episode
    slowMo->maxSlowmoTime = maxTime;
    source->output = mixer;
    frames(10);
  }

  // One sample per frame, taken after the frame.
  struct Sample {
    double t;  // real seconds since the press
    float scale, step, pitch, volume;
    int steps;
    bool running, playing;
  };
  // Presses X for one frame at now, then runs `seconds` of real time (and presses again at
  // each time in `repress`).
  std::vector<Sample> press(double seconds, std::vector<double> repress = {}) {
    std::vector<Sample> out;
    const double start = now();
    auto tap = [&] {
      setPrimary(0, true);
      frames(1);
      setPrimary(0, false);
    };
    tap();
    out.push_back(sample(start));
    size_t next = 0;
    while (now() - start < seconds) {
      if (next < repress.size() && now() - start >= repress[next]) {
        ++next;
        tap();
      } else {
        frames(1);
      }
      out.push_back(sample(start));
    }
    return out;
  }
  Sample sample(double start) const {
    float pitch = 0;
    mixer->getFloat("Pitch", pitch);
    const engine::Time& t = world.time();
    return {now() - start, t.timeScale(), t.fixedDeltaTime(), pitch, source->volume(), t.stepsThisFrame(),
            slowMo->slowmoTriggerd, source->isPlaying()};
  }
};

const SlowMoWorld::Sample& at(const std::vector<SlowMoWorld::Sample>& s, double t) {
  for (const auto& x : s)
    if (x.t >= t) return x;
  return s.back();
}

}  // namespace

TEST(SlowMotion, EpisodeTimelineAt72Hz) {
  // Sample times (real seconds after the press) and the time scale expected there, for the
  // default 5 s episode and for a 1.5 s one whose two ramps meet without a hold.
  struct Point {
    double t;
    float scale;
  };
  struct Case {
    float maxTime;
    std::vector<Point> points;
  };
  const float tol = 1.5f / kRate;  // a frame either way
  const Case cases[] = {
      {5.0f, {{0.25, 0.75f}, {0.5, 0.5f}, {1.0, 0.5f}, {2.5, 0.5f}, {3.9, 0.5f}, {4.25, 0.75f}, {4.6, 1.0f}, {5.2, 1.0f}}},
      {1.5f, {{0.25, 0.75f}, {0.5, 0.5f}, {0.75, 0.75f}, {1.1, 1.0f}, {1.6, 1.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxTime);
    SlowMoWorld w(c.maxTime);
    const auto s = w.press(c.maxTime + 0.5);
    for (const Point& p : c.points) {
      SCOPED_TRACE(p.t);
      EXPECT_NEAR(at(s, p.t).scale, p.scale, tol);
    }
    int episodeSteps = 0;
    double end = -1;
    for (const auto& x : s) {
      // Applied together: step = scale / 72, mixer pitch = scale; the sound fades in as
      // 1 - scale (set before that frame's ramp, so one frame behind).
      EXPECT_NEAR(x.step, x.scale / kRate, 1e-7f) << x.t;
      EXPECT_FLOAT_EQ(x.pitch, x.scale) << x.t;
      EXPECT_NEAR(x.volume, 1.0f - x.scale, 1.01f / kRate) << x.t;
      if (x.running) {
        EXPECT_EQ(x.steps, 1) << "one physics step per displayed frame at " << x.t;
        ++episodeSteps;
        EXPECT_TRUE(x.playing) << x.t;
      } else if (end < 0) {
        end = x.t;
        EXPECT_FALSE(x.playing) << "the sound stops with the episode";
      }
    }
    // The episode lasts maxSlowmoTime of real time, at the display rate of physics steps.
    EXPECT_NEAR(end, c.maxTime, 2.5 / kRate);  // the press frame and float counting
    EXPECT_NEAR(episodeSteps / end, kRate, 1.0);
    EXPECT_FLOAT_EQ(w.world.time().fixedDeltaTime(), 1.0f / kRate) << "the step returns to one display refresh";
    EXPECT_EQ(w.slowMo->slowmoCounter, 0.0f);
  }
}

TEST(SlowMotion, PressDuringAnEpisodeRestartsItFromItsBeginning) {
  SlowMoWorld w(5.0f);
  const auto s = w.press(8.0, {2.5});
  // Still held at the minimum where the first episode would already have ended...
  EXPECT_FLOAT_EQ(at(s, 5.5).scale, 0.5f);
  EXPECT_TRUE(at(s, 5.5).running);
  // ...the restart's first second keeps the scale at the minimum it had reached (no jump back
  // to 1), and the whole episode ends 5 s after the second press.
  EXPECT_FLOAT_EQ(at(s, 2.6).scale, 0.5f);
  EXPECT_NEAR(at(s, 6.75).scale, 0.75f, 1.5f / kRate);
  EXPECT_TRUE(at(s, 7.4).running);
  EXPECT_FALSE(at(s, 7.6).running);
}

TEST(SlowMotion, InputFlagStartsAnEpisodeAndIsTaken) {
  SlowMoWorld w(5.0f);
  w.slowMo->input = true;
  w.frames(1);
  EXPECT_FALSE(w.slowMo->input);
  EXPECT_TRUE(w.slowMo->slowmoTriggerd);
  EXPECT_LT(w.world.time().timeScale(), 1.0f);
}

TEST(SlowMotion, PhysicsRateFollowsTheMatchedDisplayRate) {
  EXPECT_EQ(SlowMoManager::displayRate(FPSSetting::FPS72), 72.0f);
  EXPECT_EQ(SlowMoManager::displayRate(FPSSetting::FPS90), 90.0f);
  EXPECT_EQ(SlowMoManager::displayRate(FPSSetting::FPS120), 120.0f);
}
