#pragma once
// Collects the names a visit() lists, in order (nested members as "outer.inner"): every name,
// and those listed as run-time state. Scenes and templates set fields by these names, and may
// set settings only, so tests hold both lists.
#include "engine/scene/FieldVisitor.h"

#include <string>
#include <vector>

namespace coretest {

class FieldNameCollector final : public engine::FieldVisitor {
 public:
  std::vector<std::string> names;
  std::vector<std::string> state;

  void field(const char* n, bool&) override { add(n); }
  void field(const char* n, int&) override { add(n); }
  void field(const char* n, float&) override { add(n); }
  void field(const char* n, double&) override { add(n); }
  void field(const char* n, std::string&) override { add(n); }
  void field(const char* n, engine::Vec2&) override { add(n); }
  void field(const char* n, engine::Vec3&) override { add(n); }
  void field(const char* n, engine::Quat&) override { add(n); }
  void field(const char* n, engine::Color&) override { add(n); }
  void field(const char* n, engine::EventList&) override { add(n); }
  void refField(const char* n, engine::RefField&) override { add(n); }
  void listField(const char* n, engine::ListField&) override { add(n); }
  void enumField(const char* n, engine::EnumField&) override { add(n); }
  void beginStruct(const char* n) override {
    add(n);
    prefix_ = std::string(n) + ".";
  }
  void endStruct() override { prefix_.clear(); }

 private:
  void add(const char* n) {
    names.push_back(prefix_ + n);
    if (isState()) state.push_back(prefix_ + n);
  }
  std::string prefix_;
};

}  // namespace coretest
