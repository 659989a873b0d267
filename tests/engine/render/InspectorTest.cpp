// The inspector edits fields through the components' own visit(), the list scene loading
// reads: an edit made in the inspector shows up in fieldsToJson, and that JSON applied to a
// fresh component (as a scene file would be) gives the same component back.
#include "engine/assets/FieldJson.h"
#include "engine/physics/Collider.h"
#include "engine/render/Inspector.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/World.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace engine;

// A plain struct with its own visit() and no Component base, so that it can sit inside a component
// as a nested value. Its field names are appended to the owner's id: "spring.damper" as a single
// value, "springs[0].damper" inside a list. Several tests below rely on the default damper of 5 to
// show that an edit did not get through.
struct Spring {
  float stiffness = 100.0f;
  float damper = 5.0f;
  void visit(FieldVisitor& v) {
    v.field("stiffness", stiffness);
    v.field("damper", damper);
  }
};

// The enumerators must stay in the order of the name lists passed to field() and state(), because
// the widgets exchange a mode as its integer: 2 is both Mode::Fast and the third name, "Fast".
enum class Mode { Off, Slow, Fast };

// Carries a field of each kind the inspector has an editor for. Each default differs from the
// value the round-trip test scripts for it, so an edit that is lost cannot pass unnoticed.
class Gadget final : public Component {
  ZOV_COMPONENT(Gadget)
 public:
  // The names given here become both the widget ids and the fields of the JSON form, so renaming
  // one means changing the scripted ids in the tests as well.
  void visit(FieldVisitor& v) override {
    v.field("on", on);
    v.field("count", count);
    v.field("speed", speed);
    v.field("precise", precise);
    v.field("label", label);
    v.field("offset2", offset2);
    v.field("offset", offset);
    v.field("turn", turn);
    v.field("tint", tint);
    v.field("mode", mode, {"Off", "Slow", "Fast"});
    v.field("spring", spring);
    v.field("springs", springs);
    v.field("weights", weights);
    v.field("target", target);
  }
  bool on = false;
  int count = 1;
  float speed = 2.0f;
  double precise = 0.5;
  std::string label = "gadget";
  Vec2 offset2{};
  Vec3 offset{};
  Quat turn{};
  Color tint = Color::white();
  Mode mode = Mode::Off;
  Spring spring;
  // Both lists start with one element, so ids such as "springs[0].stiffness" and "weights[0]" are
  // shown without resizing anything first.
  std::vector<Spring> springs{Spring{}};
  std::vector<float> weights{1.0f};
  Ref<GameObject> target;
};

// Widgets that play a user's edits: each map holds the new value for a field id.
class ScriptedWidgets final : public InspectorWidgets {
 public:
  // A key must match the full field id, including any group prefix and list index, and sit in the
  // map of the field's own kind. Otherwise the entry has no effect.
  std::map<std::string, bool> bools;
  std::map<std::string, int> ints, enums;
  std::map<std::string, float> floats;
  std::map<std::string, double> doubles;
  std::map<std::string, std::string> texts, refs;
  std::map<std::string, Vec2> vec2s;
  std::map<std::string, Vec3> vec3s, eulers;
  std::map<std::string, Color> colors;
  std::map<std::string, size_t> sizes;
  // Groups are open unless their exact id is listed here, so closing "spring" leaves "springs"
  // open.
  std::set<std::string> closedGroups;
  std::set<std::string> seen;  // every field id shown

  // Notes the id before looking it up, so a field counts as seen even when no edit is scripted for
  // it. An entry in the map is reported as an edit on each draw, even if the field already holds
  // that value.
  template <class M, class T>
  bool play(M& m, const std::string& id, T& v) {
    seen.insert(id);
    auto it = m.find(id);
    if (it == m.end()) return false;
    v = it->second;
    return true;
  }
  bool editBool(const std::string& id, const char*, bool& v) override { return play(bools, id, v); }
  bool editInt(const std::string& id, const char*, int& v) override { return play(ints, id, v); }
  bool editFloat(const std::string& id, const char*, float& v) override { return play(floats, id, v); }
  bool editDouble(const std::string& id, const char*, double& v) override { return play(doubles, id, v); }
  bool editText(const std::string& id, const char*, std::string& v) override { return play(texts, id, v); }
  bool editVec2(const std::string& id, const char*, Vec2& v) override { return play(vec2s, id, v); }
  bool editVec3(const std::string& id, const char*, Vec3& v) override { return play(vec3s, id, v); }
  bool editEuler(const std::string& id, const char*, Vec3& v) override { return play(eulers, id, v); }
  bool editColor(const std::string& id, const char*, Color& v) override { return play(colors, id, v); }
  // The new value is the enumerator's index. The names and their count are ignored here, so a
  // script has to supply an index that is in range.
  bool editEnum(const std::string& id, const char*, int& v, const char* const*, int) override { return play(enums, id, v); }
  // A reference is edited as the text of a scene path; turning it into an object is left to the
  // caller, which may reject it.
  bool editRef(const std::string& id, const char*, std::string& path) override { return play(refs, id, path); }
  std::map<std::string, std::string> shown;  // read-only text by field id
  // Overwrites the text of the previous draw, so after several inspections the map holds the
  // latest one.
  void showText(const std::string& id, const char*, const std::string& text) override {
    seen.insert(id);
    shown[id] = text;
  }
  // Returning false tells the visitor to skip the contents; the group's own id still counts as
  // seen.
  bool beginGroup(const std::string& id, const char*) override {
    seen.insert(id);
    return !closedGroups.count(id);
  }
  // Nothing to undo: ids arrive complete, so no stack of open groups is kept here.
  void endGroup() override {}
  bool editListSize(const std::string& id, size_t& n) override { return play(sizes, id, n); }
};

// Names a reference for the JSON by its scene path, which the fixture's lookup turns back into the
// object. Anything other than a GameObject gets an empty name.
std::string namer(const Object& o) {
  if (auto* g = dynamic_cast<const GameObject*>(&o)) return g->transform().path();
  return "";
}

class InspectorTest : public ::testing::Test {
 protected:
  // Must be declared before scene, which is initialised from it.
  World world;
  Scene& scene = world.scene();
  RefLookup lookup = [this](const std::string& p) { return scene.find(p); };
};

TEST_F(InspectorTest, EveryFieldKindIsShownByItsPath) {
  GameObject& g = scene.createObject("G");
  Gadget& c = g.addComponent<Gadget>();
  ScriptedWidgets w;
  // Nothing is scripted, so showing every field must report no change.
  EXPECT_EQ(inspectComponent(c, w), 0);
  for (const char* id : {"on", "count", "speed", "precise", "label", "offset2", "offset", "turn", "tint", "mode",
                         "spring", "spring.stiffness", "spring.damper", "springs", "springs[0].stiffness",
                         "springs[0].damper", "weights", "weights[0]", "target"})
    EXPECT_TRUE(w.seen.count(id)) << id;
}

TEST_F(InspectorTest, EditsRoundTripThroughSceneReflection) {
  GameObject& g = scene.createObject("G");
  GameObject& other = scene.createObject("Other");
  // Nested under Other, so that the reference has to be resolved by a path of more than one step.
  scene.createObject("Child", &other.transform());
  Gadget& c = g.addComponent<Gadget>();

  ScriptedWidgets w;
  w.bools["on"] = true;
  w.ints["count"] = 7;
  w.floats["speed"] = 3.25f;
  w.doubles["precise"] = 0.125;
  w.texts["label"] = "edited";
  w.vec2s["offset2"] = {1, -2};
  w.vec3s["offset"] = {0.5f, 1.5f, -2};
  w.eulers["turn"] = {0, 90, 0};
  w.colors["tint"] = {1, 0, 0, 0.5f};
  w.enums["mode"] = 2;
  w.floats["spring.damper"] = 9.0f;
  // Grows the list from its one default element to two.
  w.sizes["springs"] = 2;
  w.floats["springs[1].stiffness"] = 42.0f;  // the new element, shown in the same pass
  w.floats["weights[0]"] = 0.25f;
  w.refs["target"] = "Other/Child";
  const int changes = inspectComponent(c, w);
  // One change for each scripted entry: ten top-level values, spring.damper, the new size of
  // springs, the stiffness of its second element, weights[0] and target.
  EXPECT_EQ(changes, 15);

  EXPECT_TRUE(c.on);
  EXPECT_EQ(c.count, 7);
  EXPECT_EQ(c.mode, Mode::Fast);
  ASSERT_EQ(c.springs.size(), 2u);
  EXPECT_EQ(c.springs[1].stiffness, 42.0f);
  EXPECT_EQ(c.target.get(), scene.find("Other/Child"));
  // Checks the rotation by its effect: 90 degrees about y turns forward onto +x.
  const Vec3 f = c.turn * Vec3::forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-5f);

  // The scene-file form of the edited component, loaded into a fresh one, is the same.
  const std::string json = fieldsToJson(c, namer);
  GameObject& g2 = scene.createObject("G2");
  Gadget& fresh = g2.addComponent<Gadget>();
  std::string error;
  ASSERT_TRUE(applyFieldsJson(fresh, json, lookup, "G2", error)) << error;
  EXPECT_EQ(fieldsToJson(fresh, namer), json);
  // Equal JSON alone would also result if a field were left out of both texts, so some values are
  // checked directly.
  EXPECT_EQ(fresh.label, "edited");
  EXPECT_EQ(fresh.tint, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(fresh.spring.damper, 9.0f);
  EXPECT_EQ(fresh.target.get(), scene.find("Other/Child"));
}

TEST_F(InspectorTest, ClosedGroupsAreSkippedAndBadReferencesRejected) {
  GameObject& g = scene.createObject("G");
  Gadget& c = g.addComponent<Gadget>();
  ScriptedWidgets w;
  w.closedGroups.insert("spring");
  w.floats["spring.damper"] = 1.0f;  // not reachable: its group is closed
  w.floats["count"] = 3;             // wrong kind: int fields never read the float map
  w.refs["target"] = "No/Such/Object";
  // Without a bound this would ask for 2^30 floats, 4 GiB.
  w.sizes["weights"] = 1u << 30;     // clamped to the inspector's bound
  // The visitor is driven directly instead of through inspectComponent, because the test needs its
  // rejected() count afterwards.
  InspectorVisitor v(w, &scene);
  c.visit(v);
  EXPECT_EQ(c.spring.damper, 5.0f);
  EXPECT_FALSE(w.seen.count("spring.damper"));
  EXPECT_TRUE(w.seen.count("springs[0].damper"));  // later fields still get their own paths
  EXPECT_EQ(c.count, 1);
  EXPECT_FALSE(c.target);
  // Counts the unresolved path; the oversized list was cut to the bound and is not a rejection.
  EXPECT_EQ(v.rejected(), 1);
  EXPECT_EQ(c.weights.size(), kInspectorMaxListSize);
}

TEST_F(InspectorTest, ColliderEditTakesEffectThroughReenable) {
  GameObject& g = scene.createObject("Box");
  BoxCollider& box = g.addComponent<BoxCollider>();
  Renderer& r = g.addComponent<Renderer>();
  // One script serves both components: each finds just its own id in it, "size" for the collider
  // and "color" for the renderer, hence one change apiece.
  ScriptedWidgets w;
  w.vec3s["size"] = {2, 3, 4};
  w.colors["color"] = {0.1f, 0.2f, 0.3f, 1};
  EXPECT_EQ(inspectComponent(box, w), 1);
  EXPECT_EQ(inspectComponent(r, w), 1);
  // Reads the size back through the collider's world shape, not its field. The object is left
  // unscaled, so the two must agree.
  const ColliderShape s = box.worldShape();
  EXPECT_EQ(s.size, (Vec3{2, 3, 4}));
  // Applying the edit must not leave the collider switched off.
  EXPECT_TRUE(box.enabled());
  EXPECT_EQ(r.color(), (Color{0.1f, 0.2f, 0.3f, 1}));
  std::string error;
  GameObject& g2 = scene.createObject("Box2");
  BoxCollider& box2 = g2.addComponent<BoxCollider>();
  ASSERT_TRUE(applyFieldsJson(box2, fieldsToJson(box, namer), lookup, "Box2", error)) << error;
  EXPECT_EQ(box2.size(), (Vec3{2, 3, 4}));
}

// A meter: one setting and read-outs of each kind, as a component keeps them while it runs.
class Meter final : public Component {
  ZOV_COMPONENT(Meter)
 public:
  // field() offers an editor, while state() goes out as text through showText and never writes
  // back.
  void visit(FieldVisitor& v) override {
    v.field("gain", gain);
    v.state("reading", reading);
    v.state("hits", hits);
    v.state("held", held);
    v.state("last", last);
    v.state("mode", mode, {"Off", "Slow", "Fast"});
    v.state("found", found);
    // Spring::visit calls field() for its members, yet inside a state they must be read-only too:
    // "tuning.damper" appears as text and ignores a scripted edit.
    v.state("tuning", tuning);
    v.state("history", history);
  }
  float gain = 1;
  float reading = 0;
  int hits = 0;
  bool held = false;
  Vec3 last{};
  Mode mode = Mode::Off;
  Ref<GameObject> found;
  Spring tuning;
  std::vector<float> history;
};

TEST_F(InspectorTest, StateIsShownReadOnlyAndFollowsTheComponent) {
  GameObject& g = scene.createObject("G");
  GameObject& other = scene.createObject("Other");
  Meter& m = g.addComponent<Meter>();
  ScriptedWidgets w;
  // A user typing into every state field changes nothing: state has no editors.
  w.floats["reading"] = 9;
  w.ints["hits"] = 9;
  w.bools["held"] = true;
  w.vec3s["last"] = {9, 9, 9};
  w.enums["mode"] = 2;
  w.refs["found"] = "Other";
  w.floats["tuning.damper"] = 9;
  w.sizes["history"] = 9;
  w.floats["gain"] = 2;  // the one setting is edited as usual
  EXPECT_EQ(inspectComponent(m, w), 1);
  EXPECT_EQ(m.gain, 2.0f);
  EXPECT_EQ(m.reading, 0.0f);
  EXPECT_EQ(m.hits, 0);
  EXPECT_FALSE(m.held);
  EXPECT_EQ(m.last, (Vec3{}));
  EXPECT_EQ(m.mode, Mode::Off);
  EXPECT_FALSE(m.found);
  EXPECT_EQ(m.tuning.damper, 5.0f);
  EXPECT_TRUE(m.history.empty());
  // An empty reference is shown as a word, not as an empty string.
  EXPECT_EQ(w.shown["found"], "none");

  // The next draw shows what the component holds now.
  m.reading = 0.25f;
  m.hits = 3;
  m.held = true;
  m.last = {1, -2, 0.5f};
  m.mode = Mode::Fast;
  m.found = &other;
  m.history = {1, 2};
  // Still one change: gain remains scripted, and the widget reports the edit again although the
  // value is already 2.
  EXPECT_EQ(inspectComponent(m, w), 1);
  // The text expected for each kind: an enum by its name, a reference by its path, a list by its
  // length under its own id, and its elements under indexed ids.
  const std::pair<const char*, const char*> expected[] = {
      {"reading", "0.25"}, {"hits", "3"},          {"held", "true"},     {"last", "(1, -2, 0.5)"},
      {"mode", "Fast"},    {"found", "Other"},     {"tuning.damper", "5"}, {"history", "2"},
      {"history[1]", "2"},
  };
  // An id that was never shown yields an empty string here and fails with its name in the message.
  for (const auto& [id, text] : expected) EXPECT_EQ(w.shown[id], text) << id;
  EXPECT_FALSE(w.shown.count("gain")) << "settings keep their editors";
}

}  // namespace

namespace {

// Angles past half a turn come back as their negative equivalent: a yaw of 200 reads 200 - 360 =
// -160, while the pitch of 10 is left as it is.
TEST(InspectorEuler, RotationsShowWithinPlusMinus180) {
  using engine::Quat;
  using engine::Vec3;
  EXPECT_EQ(engine::wrappedEuler(Quat::identity()), (Vec3{0, 0, 0}));
  const Vec3 e = engine::wrappedEuler(Quat::euler(0, -90, 0));
  EXPECT_NEAR(e.y, -90.0f, 1e-3f);
  const Vec3 f = engine::wrappedEuler(Quat::euler(10, 200, 0));
  EXPECT_NEAR(f.y, -160.0f, 1e-2f);
  EXPECT_NEAR(f.x, 10.0f, 1e-2f);
}

TEST_F(InspectorTest, MaterialsAndParticleSettingsEditThroughTheSameFields) {
  GameObject& assetObj = scene.createObject("Shared");
  auto& asset = assetObj.addComponent<MaterialAsset>();
  GameObject& g = scene.createObject("Screen");
  auto& r = g.addComponent<MeshRenderer>();
  ScriptedWidgets w;
  w.texts["mesh"] = "Quad";
  w.colors["color"] = {0.2f, 0.2f, 1, 1};
  w.vec2s["mainTextureOffset"] = {0, 0.25f};
  // A list's size is asked for before its elements, so the entry for element 0 applies in the same
  // pass that creates it.
  w.sizes["keywords"] = 1;
  w.texts["keywords[0]"] = "_EMISSION";
  w.sizes["floats"] = 1;
  w.texts["floats[0].name"] = "_Glossiness";
  w.floats["floats[0].value"] = 0.5f;
  w.sizes["sharedMaterials"] = 2;
  w.refs["sharedMaterials[1]"] = "Shared";
  // Mesh, colour and texture offset make three, the three list sizes three more, and the keyword,
  // float name, float value and material reference the last four.
  EXPECT_EQ(inspectComponent(r, w), 10);
  EXPECT_NE(r.mesh(), nullptr);
  EXPECT_EQ(r.drawnMaterial(0).color, (Color{0.2f, 0.2f, 1, 1}));
  EXPECT_EQ(r.drawnMaterial(0).mainTextureOffset.y, 0.25f);
  EXPECT_TRUE(r.drawnMaterial(0).isKeywordEnabled("_EMISSION"));
  EXPECT_EQ(r.drawnMaterial(0).getFloat("_Glossiness"), 0.5f);
  // Compares addresses: the slot must draw the shared asset's own material, not an equal copy.
  EXPECT_EQ(&r.drawnMaterial(1), &asset.material);  // the list grew the slots it names

  // The edited renderer's file form, applied to a fresh one, draws the same.
  const std::string json = fieldsToJson(r, namer);
  auto& fresh = scene.createObject("Copy").addComponent<MeshRenderer>();
  std::string error;
  ASSERT_TRUE(applyFieldsJson(fresh, json, lookup, "Copy", error)) << error;
  EXPECT_EQ(fieldsToJson(fresh, namer), json);
  EXPECT_EQ(&fresh.drawnMaterial(1), &asset.material);

  // Run-time state of a particle system is listed beside its settings.
  auto& ps = scene.createObject("Sparks").addComponent<ParticleSystem>();
  ScriptedWidgets pw;
  pw.floats["emissionRate"] = 25;
  // The run-time values are listed but add no changes; emissionRate is the single edit.
  EXPECT_EQ(inspectComponent(ps, pw), 1);
  EXPECT_EQ(ps.emissionRate, 25.0f);
  for (const char* id : {"isPlaying", "isEmitting", "time", "particleCount"}) EXPECT_TRUE(pw.seen.count(id)) << id;
}

}  // namespace
