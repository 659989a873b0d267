#pragma once
// The inspector's field editor: a FieldVisitor that walks a component's reflected fields (the
// same visit() that scene loading and cloning use) and edits each value in place through a
// widget set. Settings are edited; run-time state (v.state) is shown read-only as text through
// showText, read afresh at every draw. The viewer's widget set is ImGui; tests pass a scripted
// one, so the editing logic is tested without a window.
#include "engine/scene/FieldVisitor.h"

#include <string>
#include <vector>

namespace engine {

class Component;
class Scene;

// One widget per field kind. `id` is the field's full path ("material.bounciness",
// "points[2]"), unique within the component; `label` is the short name shown. Each edit
// function returns true when the user changed the value this frame.
class InspectorWidgets {
 public:
  virtual ~InspectorWidgets() = default;
  virtual bool editBool(const std::string& id, const char* label, bool& v) = 0;
  virtual bool editInt(const std::string& id, const char* label, int& v) = 0;
  virtual bool editFloat(const std::string& id, const char* label, float& v) = 0;
  virtual bool editDouble(const std::string& id, const char* label, double& v) = 0;
  virtual bool editText(const std::string& id, const char* label, std::string& v) = 0;
  virtual bool editVec2(const std::string& id, const char* label, Vec2& v) = 0;
  virtual bool editVec3(const std::string& id, const char* label, Vec3& v) = 0;
  // Rotations are shown as Euler angles in degrees.
  virtual bool editEuler(const std::string& id, const char* label, Vec3& degrees) = 0;
  virtual bool editColor(const std::string& id, const char* label, Color& v) = 0;
  virtual bool editEnum(const std::string& id, const char* label, int& v, const char* const* names, int count) = 0;
  // A reference shown by the path of its target (empty: none); true when the user entered a
  // new path, to be resolved by the inspector.
  virtual bool editRef(const std::string& id, const char* label, std::string& path) = 0;
  virtual void showText(const std::string& id, const char* label, const std::string& text) = 0;
  // A collapsible group (nested struct or list); false: closed, skip its contents.
  virtual bool beginGroup(const std::string& id, const char* label) = 0;
  virtual void endGroup() = 0;
  // The length of a list; true when the user asked for another length.
  virtual bool editListSize(const std::string& id, size_t& size) = 0;
};

// Euler angles of q in (-180, 180] degrees, as the inspector shows rotations.
Vec3 wrappedEuler(const Quat& q);

// Largest list length the inspector lets the user set.
inline constexpr size_t kInspectorMaxListSize = 4096;

class InspectorVisitor final : public FieldVisitor {
 public:
  InspectorVisitor(InspectorWidgets& widgets, Scene* scene) : w_(widgets), scene_(scene) {}

  // Number of values changed so far; a failed reference lookup is counted in rejected().
  int changes() const { return changes_; }
  int rejected() const { return rejected_; }

  void field(const char* name, bool& v) override;
  void field(const char* name, int& v) override;
  void field(const char* name, float& v) override;
  void field(const char* name, double& v) override;
  void field(const char* name, std::string& v) override;
  void field(const char* name, Vec2& v) override;
  void field(const char* name, Vec3& v) override;
  void field(const char* name, Quat& v) override;
  void field(const char* name, Color& v) override;
  void field(const char* name, EventList& v) override;
  void refField(const char* name, RefField& r) override;
  void listField(const char* name, ListField& l) override;
  void enumField(const char* name, EnumField& e) override;
  void beginStruct(const char* name) override;
  void endStruct() override;
  using FieldVisitor::field;

 private:
  std::string id(const char* name) const;
  void changed(bool c) { changes_ += c ? 1 : 0; }

  InspectorWidgets& w_;
  Scene* scene_;
  struct StructFrame {
    std::string savedPrefix;
    enum Kind { Plain, Group, Closed } kind;
  };
  std::string prefix_;               // path of the enclosing struct or list element
  std::vector<StructFrame> structs_;  // open beginStruct calls
  int closedDepth_ = 0;              // > 0 while inside a closed group (fields skipped)
  int changes_ = 0;
  int rejected_ = 0;
};

// Shows every reflected field of c. When something changed and c is enabled, c is disabled
// and enabled again so that components that build state from their fields when enabled
// (colliders, bodies, agents) pick up the new values. Returns the number of changes.
int inspectComponent(Component& c, InspectorWidgets& widgets, bool reenableOnChange = true);

}  // namespace engine
