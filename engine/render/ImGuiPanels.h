#pragma once
// The viewer's Dear ImGui panels. Private to the viewer (callers include Viewer.h).
#include "engine/render/SceneRenderer.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Ref.h"

#include <string>

namespace engine {

class World;
class GameObject;

struct ViewerUiState {
  bool paused = false;
  bool stepOnce = false;      // set by the panel; the viewer runs one physics step and clears it
  bool headCamera = true;     // false: orbit camera
  float headFovY = 80.0f;     // vertical field of view of the head camera (degrees)
  bool showPanels = true;
  bool showKeyCard = true;
  bool mouseCaptured = false;
  bool reenableOnEdit = true;
  DrawOptions draw;
  Ref<GameObject> selected;
  // Figures for the simulation panel (ms).
  float frameMs = 0, stepMs = 0, renderMs = 0;
  int stepsLastFrame = 0;
  float stepsPerRealSecond = 0;  // physics steps per second of real time, smoothed
  int shapes = 0;
  std::string driver;
  bool quit = false;
};

void drawViewerPanels(World& world, ViewerUiState& ui);

// The simulation panel's clock line: the physics step and the steps per real second, headed
// "slow motion x<scale>" while the time scale is below 1 (slow motion shrinks the step with the
// scale, so the steps per real second stay at the display rate).
std::string simulationClockLine(const Time& time, float stepsPerRealSecond);

}  // namespace engine
