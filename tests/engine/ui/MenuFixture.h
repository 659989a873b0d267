#pragma once
// A small menu built in code: a 0.4 m x 0.3 m canvas (1000 units per metre) facing a viewer on
// its -z side, centred at (0, 1, 1), with a button, a toggle and a slider. Canvas point (u, v)
// is world (u / 1000, 1 + v / 1000, 1).
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIImage.h"

namespace uitest {

struct Menu {
  engine::World world;
  engine::Canvas* canvas = nullptr;
  engine::Button* button = nullptr;
  engine::Toggle* toggle = nullptr;
  engine::Slider* slider = nullptr;
  int clicks = 0;
  int toggled = 0;
  int slid = 0;

  Menu() {
    engine::Scene& s = world.scene();
    engine::GameObject& root = s.createObject("Menu");
    root.transform().setPosition({0, 1, 1});
    canvas = &root.addComponent<engine::Canvas>();
    canvas->size = {0.4f, 0.3f};
    canvas->pixelsPerMetre = 1000;
    auto& panel = s.createObject("Panel", &root.transform()).addComponent<engine::UIImage>();
    panel.size = {400, 300};
    button = &element<engine::Button>("Button", {-100, 50}, {100, 40});
    toggle = &element<engine::Toggle>("Toggle", {100, 50}, {30, 30});
    slider = &element<engine::Slider>("Slider", {0, -80}, {200, 20});
    slider->minValue = 0;
    slider->maxValue = 10;
    button->onClick.add([this] { ++clicks; });
    toggle->onValueChanged.add([this] { ++toggled; });
    slider->onValueChanged.add([this] { ++slid; });
  }

  template <class T>
  T& element(const char* name, engine::Vec2 at, engine::Vec2 size) {
    T& e = world.scene().createObject(name, &canvas->transform()).addComponent<T>();
    e.position = at;
    e.size = size;
    return e;
  }

  // World point of canvas point (u, v), `depth` m behind the face (negative: in front).
  static engine::Vec3 at(float u, float v, float depth = 0) { return {u / 1000, 1 + v / 1000, 1 + depth}; }
};

}  // namespace uitest
