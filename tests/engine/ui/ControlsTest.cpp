// Toggles and sliders: changes notify once with the new value, silent setters and no-change
// sets raise nothing; scene files bind their events to operations by name, with values and
// fixed arguments, and a binding that can never run fails the load naming file and field.
#include "MenuFixture.h"

#include "engine/assets/Assets.h"
#include "engine/ui/UIComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using uitest::Menu;

namespace {

TEST(MenuControls, WithoutNotifySettersAndUnchangedValuesRaiseNothing) {
  Menu m;
  m.toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(m.toggle->getIsOn());
  m.toggle->SetIsOn(true);  // already on
  EXPECT_EQ(m.toggled, 0);
  m.toggle->SetIsOn(false);
  EXPECT_EQ(m.toggled, 1);
  m.toggle->click();
  EXPECT_TRUE(m.toggle->getIsOn());
  EXPECT_EQ(m.toggled, 2);

  m.slider->wholeNumbers = true;
  m.slider->SetValueWithoutNotify(4.6f);
  EXPECT_EQ(m.slider->getValue(), 5.0f);  // still constrained
  m.slider->SetValueWithoutNotify(99);
  EXPECT_EQ(m.slider->getValue(), 10.0f);
  m.slider->SetValue(10.2f);  // clamps to the value it has
  EXPECT_EQ(m.slider->getValue(), 10.0f);
  m.slider->SetValue(std::nanf(""));
  EXPECT_EQ(m.slider->getValue(), 10.0f);
  EXPECT_EQ(m.slid, 0);
  m.slider->SetValue(2);
  EXPECT_EQ(m.slid, 1);
}

// Writes a scene of one canvas whose button, toggle and slider carry the given bindings, and
// loads it with the menu components registered.
struct SceneFile {
  engine::World world;
  engine::Assets& assets;
  std::filesystem::path file;
  std::string error;

  SceneFile() : assets(world.addSystem<engine::Assets>(world, std::filesystem::temp_directory_path())) {
    engine::registerUIComponents(assets.registry());
    file = std::filesystem::temp_directory_path() / ("zov_menu_" + std::to_string(::getpid()) + ".json");
  }
  ~SceneFile() { std::filesystem::remove(file); }

  bool load(const std::string& onClick, const std::string& onToggle = "[]", const std::string& onSlide = "[]") {
    std::ofstream(file) << R"({"objects": [{"name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"name": "Go", "components": [{"type": "Button", "onClick": )" << onClick << R"(}]},
      {"name": "Check", "components": [{"type": "Toggle", "onValueChanged": )" << onToggle << R"(}]},
      {"name": "Level", "components": [{"type": "Slider", "maxValue": 10, "onValueChanged": )" << onSlide << R"(}]},
      {"name": "Mirror", "components": [{"type": "Slider", "maxValue": 10}]}]}]})";
    std::vector<engine::GameObject*> roots;
    return assets.loadObjectsFile(file, roots, error);
  }
  template <class T>
  T* get(const char* path) {
    engine::GameObject* g = world.scene().find(path);
    return g ? g->getComponent<T>() : nullptr;
  }
};

TEST(MenuBindings, ValuesAndFixedArgumentsReachTypedOperations) {
  SceneFile s;
  ASSERT_TRUE(s.load(
      R"([{"target": "Menu/Level", "component": "Slider", "method": "SetValue", "arg": 3},
          {"target": "Menu/Check", "component": "Toggle", "method": "SetIsOn", "arg": true}])",
      // The toggle's own state, passed on to the operation taking a bool.
      R"([{"target": "Menu/Go", "component": "Button", "method": "Press"}])",
      // The slider's value handed to another slider's SetValue.
      R"([{"target": "Menu/Mirror", "component": "Slider", "method": "SetValue"}])"))
      << s.error;
  auto* go = s.get<engine::Button>("Menu/Go");
  auto* level = s.get<engine::Slider>("Menu/Level");
  auto* mirror = s.get<engine::Slider>("Menu/Mirror");
  auto* check = s.get<engine::Toggle>("Menu/Check");
  ASSERT_TRUE(go && level && mirror && check);
  int presses = 0;
  go->onClick.add([&] { ++presses; });
  go->click();
  EXPECT_EQ(level->getValue(), 3.0f) << "a whole-number argument feeds an operation taking a number";
  EXPECT_EQ(mirror->getValue(), 3.0f) << "the changed value travels with the event";
  EXPECT_TRUE(check->getIsOn());
  // The toggle's change pressed the button once more (its binding takes no value): the second
  // round changes nothing, so it raises nothing further.
  EXPECT_EQ(presses, 2);
}

TEST(MenuBindings, ABindingThatCanNeverRunFailsTheLoadWithFileAndField) {
  struct Case {
    std::string binding;
    std::string where;  // expected in the error
  };
  const std::vector<Case> cases = {
      {R"({"target": "Menu/Level", "component": "Slider", "method": "SetValu"})", ".onClick[0].method: Slider has no operation \"SetValu\""},
      {R"({"target": "Menu/Level", "component": "Toggle", "method": "SetIsOn"})", ".onClick[0].component"},
      {R"({"target": "Menu/Level", "method": "SetValue"})", ".onClick[0].component"},
      {R"({"target": "Menu/Level", "component": "Slider", "method": "SetValue", "arg": true})", ".onClick[0].arg"},
      {R"({"target": "Menu/Go", "component": "Button", "method": "Press", "arg": 2})", ".onClick[0].arg"},
      {R"({"target": "Menu/Level", "component": "Slider", "method": "SetValue", "arg": "high"})", ".onClick[0].arg"},
      {R"({"target": "Menu/Nowhere", "component": "Slider", "method": "SetValue"})", ".onClick[0].target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binding);
    SceneFile s;
    EXPECT_FALSE(s.load("[" + c.binding + "]"));
    EXPECT_NE(s.error.find(s.file.string()), std::string::npos) << s.error;
    EXPECT_NE(s.error.find("(Button)" + c.where), std::string::npos) << s.error;
    EXPECT_EQ(s.world.scene().find("Menu"), nullptr) << "nothing half-built stays";
  }
}

}  // namespace
