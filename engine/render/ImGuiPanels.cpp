/*
 * Draws the viewer's Dear ImGui windows: key card, scene tree, inspector, simulation controls and
 * log. drawViewerPanels() must run inside an open ImGui frame and calls the panels in turn; they
 * share ViewerUiState, so a click in the tree sets the selection that the inspector reads later in
 * the same frame. Values are read from the world anew on each draw and written back when ImGui
 * reports an edit. The inspector hands ImGuiWidgets to inspectComponent(), which decides which
 * widget each field gets.
 */
#include "engine/render/ImGuiPanels.h"

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Inspector.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/DesktopXRDevice.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

namespace {

// ImGui widgets for the inspector; ids keep fields with equal labels apart.
class ImGuiWidgets final : public InspectorWidgets {
 public:
  bool editBool(const std::string& id, const char* label, bool& v) override {
    ImGui::PushID(id.c_str());
    const bool c = ImGui::Checkbox(label, &v);
    ImGui::PopID();
    return c;
  }
  bool editInt(const std::string& id, const char* label, int& v) override {
    ImGui::PushID(id.c_str());
    const bool c = ImGui::DragInt(label, &v, 0.2f);
    ImGui::PopID();
    return c;
  }
  bool editFloat(const std::string& id, const char* label, float& v) override {
    ImGui::PushID(id.c_str());
    const bool c = ImGui::DragFloat(label, &v, dragSpeed(v), 0, 0, "%.4g");
    ImGui::PopID();
    return c;
  }
  bool editDouble(const std::string& id, const char* label, double& v) override {
    ImGui::PushID(id.c_str());
    // An edit counts on Enter, not per keystroke, so a half-typed number does not restart the
    // component. The zero steps leave out the +/- buttons.
    const bool c = ImGui::InputDouble(label, &v, 0, 0, "%.6g", ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopID();
    return c;
  }
  bool editText(const std::string& id, const char* label, std::string& v) override {
    char buf[512];
    // Refilling the buffer on each draw does not disturb typing, because ImGui edits its own copy
    // while the field is active. At most 511 bytes and the terminator fit.
    std::snprintf(buf, sizeof buf, "%s", v.c_str());
    ImGui::PushID(id.c_str());
    const bool c = ImGui::InputText(label, buf, sizeof buf, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopID();
    if (c) v = buf;
    return c;
  }
  bool editVec2(const std::string& id, const char* label, Vec2& v) override {
    // ImGui edits contiguous floats, so the value goes through an array and is stored back only on
    // a change.
    float f[2] = {v.x, v.y};
    ImGui::PushID(id.c_str());
    const bool c = ImGui::DragFloat2(label, f, 0.01f, 0, 0, "%.3f");
    ImGui::PopID();
    if (c) v = {f[0], f[1]};
    return c;
  }
  bool editVec3(const std::string& id, const char* label, Vec3& v) override {
    float f[3] = {v.x, v.y, v.z};
    ImGui::PushID(id.c_str());
    const bool c = ImGui::DragFloat3(label, f, 0.01f, 0, 0, "%.3f");
    ImGui::PopID();
    if (c) v = {f[0], f[1], f[2]};
    return c;
  }
  bool editEuler(const std::string& id, const char* label, Vec3& v) override {
    float f[3] = {v.x, v.y, v.z};
    ImGui::PushID(id.c_str());
    // The angles are in degrees; one pixel of drag turns by half a degree.
    const bool c = ImGui::DragFloat3(label, f, 0.5f, 0, 0, "%.1f deg");
    ImGui::PopID();
    if (c) v = {f[0], f[1], f[2]};
    return c;
  }
  bool editColor(const std::string& id, const char* label, Color& v) override {
    float f[4] = {v.r, v.g, v.b, v.a};
    ImGui::PushID(id.c_str());
    const bool c = ImGui::ColorEdit4(label, f);
    ImGui::PopID();
    if (c) v = {f[0], f[1], f[2], f[3]};
    return c;
  }
  bool editEnum(const std::string& id, const char* label, int& v, const char* const* names, int count) override {
    ImGui::PushID(id.c_str());
    // An empty name list skips the combo and reports no change, while PopID() still runs and keeps
    // the id stack balanced.
    const bool c = count > 0 && ImGui::Combo(label, &v, names, count);
    ImGui::PopID();
    return c;
  }
  bool editRef(const std::string& id, const char* label, std::string& path) override {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    ImGui::PushID(id.c_str());
    const bool c = ImGui::InputText(label, buf, sizeof buf, ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("object path; Enter to set, empty for none");
    ImGui::PopID();
    if (c) path = buf;
    return c;
  }
  void showText(const std::string& id, const char* label, const std::string& text) override {
    ImGui::PushID(id.c_str());
    // The "%s" format keeps percent signs in the text from being read as format specifiers.
    ImGui::LabelText(label, "%s", text.c_str());
    ImGui::PopID();
  }
  bool beginGroup(const std::string& id, const char* label) override {
    // An open TreeNode pushes onto ImGui's stack and a closed one does not, so endGroup() may
    // follow only a true return.
    return ImGui::TreeNode(id.c_str(), "%s", label);
  }
  void endGroup() override { ImGui::TreePop(); }
  bool editListSize(const std::string& id, size_t& size) override {
    // A list above the cap shows the cap here, but size keeps its real value until the user
    // commits a number; -3 is then stored as 0.
    int n = static_cast<int>(std::min(size, kInspectorMaxListSize));
    ImGui::PushID(id.c_str());
    const bool c = ImGui::InputInt("size", &n, 1, 1, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopID();
    if (c) size = static_cast<size_t>(std::clamp(n, 0, static_cast<int>(kInspectorMaxListSize)));
    return c;
  }

 private:
  // One percent of the value per pixel, at least 0.001: 50 moves by 0.5 a pixel, and a value of 0
  // can still be dragged away from zero.
  static float dragSpeed(float v) { return std::max(0.001f, std::abs(v) * 0.01f); }
};

// Draws one object's row and, while it is open, its children by recursion. The object's address
// serves as the ImGui id, so objects with equal names keep separate open states. A single click on
// the label selects without opening.
void sceneTreeNode(Transform& t, ViewerUiState& ui) {
  GameObject& g = t.gameObject();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick;
  if (t.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (ui.selected.get() == &g) flags |= ImGuiTreeNodeFlags_Selected;
  if (!g.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.6f, 0.6f, 0.6f, 1));
  const bool open = ImGui::TreeNodeEx(static_cast<void*>(&g), flags, "%s", g.name().c_str());
  // Popped before the children are drawn, so each row picks its own colour. Nothing since the push
  // changes the active state, so both tests agree and the colour stack stays balanced.
  if (!g.activeInHierarchy()) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked()) ui.selected = Ref<GameObject>(&g);
  if (open) {
    for (Transform* c : t.children()) sceneTreeNode(*c, ui);
    // ImGui reports a leaf as open too and pushes for it, so this pop is needed even without
    // children.
    ImGui::TreePop();
  }
}

// Edits the local pose, one row per property. Only an edited row is written back, so an untouched
// rotation does not take the rounding trip from quaternion to Euler angles and back.
void transformEditor(Transform& t) {
  float p[3] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
  const Vec3 e = wrappedEuler(t.localRotation());
  float r[3] = {e.x, e.y, e.z};
  float s[3] = {t.localScale().x, t.localScale().y, t.localScale().z};
  // Through the setters, so bodies below are teleported like any other user move.
  if (ImGui::DragFloat3("local position", p, 0.01f, 0, 0, "%.3f")) t.setLocalPosition({p[0], p[1], p[2]});
  if (ImGui::DragFloat3("local rotation", r, 0.5f, 0, 0, "%.1f deg")) t.setLocalRotation(Quat::euler(r[0], r[1], r[2]));
  if (ImGui::DragFloat3("local scale", s, 0.01f, 0, 0, "%.3f")) t.setLocalScale({s[0], s[1], s[2]});
  const Vec3 wp = t.position();
  ImGui::Text("world position %.3f %.3f %.3f", wp.x, wp.y, wp.z);
}

void inspectorPanel(ViewerUiState& ui) {
  ImGui::Begin("Inspector");
  GameObject* g = ui.selected.get();
  if (!g) {
    ImGui::TextUnformatted("Select an object in the scene tree.");
    // ImGui wants End() for every Begin(), so the early return needs its own.
    ImGui::End();
    return;
  }
  bool active = g->activeSelf();
  if (ImGui::Checkbox("##active", &active)) g->setActive(active);
  ImGui::SameLine();
  ImGui::Text("%s", g->name().c_str());
  ImGui::TextDisabled("%s   tag %s   layer %d", g->transform().path().c_str(), g->tag().c_str(), g->layer());
  ImGui::Checkbox("re-enable a component after an edit", &ui.reenableOnEdit);
  if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) transformEditor(g->transform());
  ImGuiWidgets widgets;
  // A snapshot: re-enabling an edited component may add components to the object.
  std::vector<Ref<Component>> components;
  // The Transform has its own editor above and is left out here.
  for (const auto& c : g->components())
    if (c.get() != &g->transform()) components.emplace_back(c.get());
  int index = 0;
  for (const Ref<Component>& ref : components) {
    Component* c = ref.get();
    // Each reference is resolved at its turn, so one that has become empty since the snapshot is
    // skipped.
    if (!c) continue;
    // The index keeps two components of one type apart; their headers and "##enabled" boxes would
    // otherwise share ids.
    ImGui::PushID(index++);
    // AllowItemOverlap lets the checkbox drawn on top of the header's row receive its own clicks.
    const bool open = ImGui::CollapsingHeader(c->typeName(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    ImGui::SameLine(ImGui::GetWindowWidth() - 40);
    bool enabled = c->enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c->setEnabled(enabled);
    // Runs after the checkbox, so a component switched off in this frame is not re-enabled by an
    // edit. Fields under a collapsed header are not visited at all.
    if (open) inspectComponent(*c, widgets, ui.reenableOnEdit);
    ImGui::PopID();
  }
  ImGui::End();
}

// Master volume and mute of the world's sound (absent in worlds without an audio system).
void audioControls(World& world) {
  AudioSystem* audio = world.system<AudioSystem>();
  if (!audio) return;
  float volume = audio->masterVolume();
  if (ImGui::SliderFloat("master volume", &volume, 0.0f, 1.0f, "%.2f")) audio->setMasterVolume(volume);
  ImGui::SameLine();
  bool muted = audio->muted();
  if (ImGui::Checkbox("mute", &muted)) audio->setMuted(muted);
  ImGui::Text("sounds playing %zu", audio->playingCount());
}

// Holds two kinds of control: time scale, sound and scene buttons call into the world directly,
// while pause, single step, camera and draw options only change ui, for the viewer to act on.
void simulationPanel(World& world, ViewerUiState& ui) {
  ImGui::Begin("Simulation");
  // frameMs starts at 0, and the test keeps that from being divided by; 20 ms reads as 50 fps.
  ImGui::Text("frame %.2f ms (%.0f fps)   render %.2f ms", ui.frameMs, ui.frameMs > 0 ? 1000.0f / ui.frameMs : 0.0f, ui.renderMs);
  ImGui::Text("physics step %.3f ms (step callbacks + solver)", ui.stepMs);
  ImGui::Text("steps last frame %d", ui.stepsLastFrame);
  const std::string clock = simulationClockLine(world.time(), ui.stepsPerRealSecond);
  // The same test as in simulationClockLine(), so the blue colour appears exactly when the text
  // says slow motion; change both together.
  if (world.time().timeScale() < 1.0f)
    ImGui::TextColored(ImVec4(0.45f, 0.8f, 1, 1), "%s", clock.c_str());
  else
    ImGui::TextUnformatted(clock.c_str());
  ImGui::Text("time %.2f s   steps %llu   shapes %d   objects %zu", world.time().time(),
              static_cast<unsigned long long>(world.time().physicsStepCount()), ui.shapes, world.scene().objectCount());
  float scale = world.time().timeScale();
  if (ImGui::SliderFloat("time scale", &scale, 0.0f, 2.0f, "%.2f")) world.time().setTimeScale(scale);
  ImGui::Checkbox("pause (F5)", &ui.paused);
  ImGui::SameLine();
  if (ImGui::Button("single step (F6)")) ui.stepOnce = true;
  audioControls(world);
  ImGui::Checkbox("head camera (F2)", &ui.headCamera);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(160);
  ImGui::SliderFloat("head field of view", &ui.headFovY, 50.0f, 110.0f, "%.0f deg");
  ImGui::Checkbox("grid", &ui.draw.grid);
  ImGui::SameLine();
  ImGui::Checkbox("colliders", &ui.draw.colliders);
  ImGui::SameLine();
  ImGui::Checkbox("triggers", &ui.draw.triggers);
  ImGui::Checkbox("skeletons", &ui.draw.skeletons);
  ImGui::SameLine();
  ImGui::Checkbox("joints", &ui.draw.joints);
  ImGui::SameLine();
  ImGui::Checkbox("controller targets", &ui.draw.controllerTargets);
  ImGui::SameLine();
  ImGui::Checkbox("shadows", &ui.draw.shadows);
  ImGui::SameLine();
  ImGui::Checkbox("agent paths", &ui.draw.agentPaths);
  ImGui::Checkbox("key card", &ui.showKeyCard);
  if (SceneManager* sm = SceneManager::get(world)) {
    // Loads happen at the end of the frame, like a game's own scene change.
    ImGui::Text("scene %d %s", sm->activeSceneIndex(), sm->activeSceneName().c_str());
    for (int i = 0; i < sm->sceneCount(); ++i) {
      ImGui::SameLine();
      ImGui::PushID(i);
      // With scene 1 of three active the row reads 0, reload, 2. The temporary string lives until
      // the whole condition is evaluated, so its c_str() is valid during the call.
      if (ImGui::SmallButton(i == sm->activeSceneIndex() ? "reload" : std::to_string(i).c_str())) sm->loadScene(i);
      ImGui::PopID();
    }
  }
  ImGui::TextDisabled("video driver: %s", ui.driver.c_str());
  ImGui::End();
}

void logPanel(World& world) {
  ImGui::Begin("Log");
  if (ImGui::Button("clear")) world.log().clear();
  ImGui::BeginChild("entries");
  const auto& entries = world.log().entries();
  // The newest few hundred lines; older ones stay in the log for the report.
  const size_t first = entries.size() > 500 ? entries.size() - 500 : 0;
  // With 1200 entries first is 700 and the loop shows 700 to 1199; with 500 or fewer it starts at
  // 0.
  for (size_t i = first; i < entries.size(); ++i) {
    const LogEntry& e = entries[i];
    if (e.level == LogLevel::Error) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.4f, 0.35f, 1));
    ImGui::TextWrapped("%s", e.text.c_str());
    if (e.level == LogLevel::Error) ImGui::PopStyleColor();
  }
  // Follows new entries only while the view is already at the bottom, so scrolling up to read is
  // not undone.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
  ImGui::End();
}

void keyCard(const ViewerUiState& ui) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The pivot (1, 1) pins the bottom-right corner 10 pixels inside the work area, so the
  // auto-sized card grows up and left and follows a resized viewport.
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x - 10, vp->WorkPos.y + vp->WorkSize.y - 10), ImGuiCond_Always, ImVec2(1, 1));
  ImGui::SetNextWindowBgAlpha(0.55f);
  // NoInputs lets clicks fall through to the view beneath, which the card's own text asks the user
  // to click.
  ImGui::Begin("Keys", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                                    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  ImGui::TextColored(ui.mouseCaptured ? ImVec4(0.4f, 1, 0.5f, 1) : ImVec4(1, 0.85f, 0.3f, 1),
                     ui.mouseCaptured ? "Headset: mouse captured (Esc frees it)" : "Headset: click the view to take the mouse");
  ImGui::TextUnformatted(kDesktopKeyCard);
  ImGui::End();
}

}  // namespace

std::string simulationClockLine(const Time& time, float stepsPerRealSecond) {
  char line[128];
  const float scale = time.timeScale();
  const float stepMs = time.fixedDeltaTime() * 1000.0f;
  // At scale 0.5, a step of 0.005 s and 90 steps this reads "slow motion x0.50: physics step 5.000
  // ms, 90 steps per real second". At exactly 1 the plain form is used.
  if (scale < 1.0f)
    std::snprintf(line, sizeof line, "slow motion x%.2f: physics step %.3f ms, %.0f steps per real second", scale, stepMs,
                  stepsPerRealSecond);
  else
    std::snprintf(line, sizeof line, "physics step %.3f ms, %.0f steps per real second", stepMs, stepsPerRealSecond);
  return line;
}

void drawViewerPanels(World& world, ViewerUiState& ui) {
  // The key card has its own switch and shows even while the panels are hidden.
  if (ui.showKeyCard) keyCard(ui);
  if (!ui.showPanels) return;
  // FirstUseEver sets only a starting layout; a position or size the user has changed wins later.
  // Each pair applies to the next Begin(), so it must stay directly before its window.
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(260, 300), ImGuiCond_FirstUseEver);
  ImGui::Begin("Scene");
  for (GameObject* root : world.scene().roots()) sceneTreeNode(root->transform(), ui);
  ImGui::End();
  ImGui::SetNextWindowPos(ImVec2(10, 320), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(380, 330), ImGuiCond_FirstUseEver);
  inspectorPanel(ui);
  ImGui::SetNextWindowPos(ImVec2(280, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(560, 230), ImGuiCond_FirstUseEver);
  simulationPanel(world, ui);
  ImGui::SetNextWindowPos(ImVec2(850, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(420, 230), ImGuiCond_FirstUseEver);
  logPanel(world);
}

}  // namespace engine
