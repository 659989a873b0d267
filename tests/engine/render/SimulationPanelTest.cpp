// The simulation panel's clock line, which is how the viewer shows slow motion.
#include "engine/render/ImGuiPanels.h"
#include "engine/runtime/World.h"

#include <gtest/gtest.h>

TEST(SimulationPanel, ClockLineNamesSlowMotionAndTheStepsPerRealSecond) {
  engine::World w;
  w.time().setFixedDeltaTime(1.0f / 72.0f);
  EXPECT_EQ(engine::simulationClockLine(w.time(), 72.0f), "physics step 13.889 ms, 72 steps per real second");
  w.time().setTimeScale(0.5f);
  w.time().setFixedDeltaTime(0.5f / 72.0f);
  EXPECT_EQ(engine::simulationClockLine(w.time(), 72.0f), "slow motion x0.50: physics step 6.944 ms, 72 steps per real second");
}
