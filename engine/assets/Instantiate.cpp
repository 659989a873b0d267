/*
 * Copies an object tree inside its scene in two passes. The first creates the objects and
 * components and notes which original each copy stands for; the second moves field values across
 * by recording each original's visit() on a tape and replaying it into the copy. The passes are
 * separate because a field may refer to an object that comes later in the tree. References within
 * the tree are redirected to the copies, and those leading outside keep their target.
 */
#include "engine/assets/Instantiate.h"

#include "engine/assets/Assets.h"
#include "engine/runtime/EventList.h"
#include "engine/runtime/World.h"

#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

namespace {

// One recorded field value; the tape is written by visiting the original and read back, in the
// same order, by visiting the copy (both are the same type, so their visit() agree).
struct RefValue {
  // Wrapped in a struct so that a pointer has its own alternative in TapeValue and cannot convert
  // to bool.
  Object* target;
};
using TapeValue = std::variant<bool, int, float, double, std::string, Vec2, Vec3, Quat, Color, RefValue, size_t,
                               std::vector<EventBinding>>;

// Stores values without names or struct marks, since order alone identifies them. A list is its
// size followed by its elements: two floats give size_t 2, float, float. State is not filtered
// out, so run-time values are copied along with settings.
class Recorder final : public FieldVisitor {
 public:
  explicit Recorder(std::vector<TapeValue>& tape) : tape_(tape) {}
  void field(const char*, bool& v) override { tape_.emplace_back(v); }
  void field(const char*, int& v) override { tape_.emplace_back(v); }
  void field(const char*, float& v) override { tape_.emplace_back(v); }
  void field(const char*, double& v) override { tape_.emplace_back(v); }
  void field(const char*, std::string& v) override { tape_.emplace_back(v); }
  void field(const char*, Vec2& v) override { tape_.emplace_back(v); }
  void field(const char*, Vec3& v) override { tape_.emplace_back(v); }
  void field(const char*, Quat& v) override { tape_.emplace_back(v); }
  void field(const char*, Color& v) override { tape_.emplace_back(v); }
  void field(const char*, EventList& v) override { tape_.emplace_back(v.bindings()); }
  void refField(const char*, RefField& r) override { tape_.emplace_back(RefValue{r.get()}); }
  void listField(const char*, ListField& l) override {
    const size_t n = l.size(l.list);
    tape_.emplace_back(n);
    for (size_t i = 0; i < n; ++i) l.visitElement(l.list, i, *this);
  }
  void enumField(const char*, EnumField& e) override { tape_.emplace_back(*e.value); }
  void beginStruct(const char*) override {}
  void endStruct() override {}

 private:
  std::vector<TapeValue>& tape_;
};

// Must make the same sequence of calls as the Recorder did. A visit() whose later fields depend on
// earlier ones works only if those earlier values are on the tape as well.
class Player final : public FieldVisitor {
 public:
  Player(const std::vector<TapeValue>& tape, const std::unordered_map<Object*, Object*>& remap)
      : tape_(tape), remap_(remap) {}
  void field(const char*, bool& v) override { v = next<bool>(); }
  void field(const char*, int& v) override { v = next<int>(); }
  void field(const char*, float& v) override { v = next<float>(); }
  void field(const char*, double& v) override { v = next<double>(); }
  void field(const char*, std::string& v) override { v = next<std::string>(); }
  void field(const char*, Vec2& v) override { v = next<Vec2>(); }
  void field(const char*, Vec3& v) override { v = next<Vec3>(); }
  void field(const char*, Quat& v) override { v = next<Quat>(); }
  void field(const char*, Color& v) override { v = next<Color>(); }
  void field(const char*, EventList& v) override {
    v.clearBindings();
    // Taken by value because the tape is const and the target is rewritten. The cast holds since
    // copyTree() maps each GameObject to a GameObject.
    for (EventBinding b : next<std::vector<EventBinding>>()) {
      b.target = static_cast<GameObject*>(map(b.target.get()));
      v.addBinding(std::move(b));
    }
  }
  void refField(const char*, RefField& r) override { r.set(map(next<RefValue>().target)); }
  void listField(const char*, ListField& l) override {
    const size_t n = next<size_t>();
    // The copy's list gets the recorded length before its elements are visited, so both sides
    // visit the same number.
    l.resize(l.list, n);
    for (size_t i = 0; i < n; ++i) l.visitElement(l.list, i, *this);
  }
  void enumField(const char*, EnumField& e) override { *e.value = next<int>(); }
  void beginStruct(const char*) override {}
  void endStruct() override {}

 private:
  template <class T>
  const T& next() {
    // std::get throws std::bad_variant_access if the kinds differ, so a mismatch between the two
    // visits is not silently converted.
    return std::get<T>(tape_[pos_++]);
  }
  // Gives the copy of an object in the tree and returns others unchanged, so a copied door still
  // refers to a lamp elsewhere in the scene.
  Object* map(Object* o) const {
    if (!o) return nullptr;
    auto it = remap_.find(o);
    return it == remap_.end() ? o : it->second;
  }
  const std::vector<TapeValue>& tape_;
  const std::unordered_map<Object*, Object*>& remap_;
  size_t pos_ = 0;
};

struct Pair {
  Component* from;
  Component* to;
};

// Creates the copy of src and, recursively, of its children. It fills remap for references and
// pairs for the field pass, but leaves component fields alone apart from the transform's pose and
// scale.
GameObject& copyTree(GameObject& src, Transform* parent, Scene& scene, ComponentRegistry* registry,
                     std::unordered_map<Object*, Object*>& remap, std::vector<Pair>& pairs) {
  GameObject& dst = scene.createObject(src.name(), parent);
  remap[&src] = &dst;
  // The transform is mapped by hand because the loop below skips it: the new object already has
  // its own, and references may point to it.
  remap[&src.transform()] = &dst.transform();
  dst.setTag(src.tag());
  dst.setLayer(src.layer());
  dst.setActive(src.activeSelf());
  // Local values are copied, so under a different parent the copy keeps its offset from that
  // parent, not its place in the world.
  dst.transform().setLocalPositionAndRotation(src.transform().localPosition(), src.transform().localRotation());
  dst.transform().setLocalScale(src.transform().localScale());
  for (const auto& c : src.components()) {
    if (c.get() == &src.transform()) continue;
    // Without a registry nothing can be created, so components other than the transform are left
    // out. The copy goes on with the rest of the tree.
    Component* copy = registry ? registry->create(c->typeName(), dst) : nullptr;
    if (!copy) {
      if (scene.hasWorld())
        scene.world().log().error(std::string("Cannot copy component \"") + c->typeName() + "\" of \"" + src.name() +
                                  "\": type not registered");
      continue;
    }
    remap[c.get()] = copy;
    pairs.push_back(Pair{c.get(), copy});
  }
  for (Transform* child : src.transform().children())
    copyTree(child->gameObject(), &dst.transform(), scene, registry, remap, pairs);
  return dst;
}

}  // namespace

GameObject& instantiate(GameObject& original, Transform* parent) {
  Scene& scene = original.scene();
  Assets* assets = scene.hasWorld() ? Assets::get(scene.world()) : nullptr;
  std::unordered_map<Object*, Object*> remap;
  std::vector<Pair> pairs;
  // Open until the function returns, so it spans both the creation of the tree and the filling of
  // its fields.
  Scene::BuildScope scope(scene);
  GameObject& copy = copyTree(original, parent, scene, assets ? &assets->registry() : nullptr, remap, pairs);
  // A template root is inactive only through its hidden holder; the copy is live.
  std::vector<TapeValue> tape;
  for (const Pair& p : pairs) {
    // One tape serves all pairs; it is emptied each time because a new Player reads from position
    // 0.
    tape.clear();
    Recorder rec(tape);
    p.from->visit(rec);
    Player play(tape, remap);
    p.to->visit(play);
    p.to->setEnabled(p.from->enabled());
  }
  return copy;
}

// The pose is set after the inner call has returned and its BuildScope has ended. It replaces the
// position and rotation copied from the original, while the copied scale stays.
GameObject& instantiate(GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
  GameObject& g = instantiate(original, parent);
  g.transform().setPositionAndRotation(position, rotation);
  return g;
}

}  // namespace engine
