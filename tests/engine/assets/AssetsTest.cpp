// Scene and template loading, field reflection round trips, cloning and scene switching.
#include "engine/assets/Assets.h"
#include "engine/assets/FieldJson.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Used by Probe both as a setting and as state. As a setting it still carries one state member, so
// loading and dumping have to tell the two apart inside nested structs too.
struct Gains {
  float p = 1, d = 0.1f;
  float out = 0;  // run-time state inside a setting
  void visit(FieldVisitor& v) {
    v.field("p", p);
    v.field("d", d);
    v.state("out", out);
  }
};

// The order must match the name list given in Probe::visit, since a name stands for its position
// there: "Local" is 1. A numeric value in a file is held to the same range, 0..1.
enum class Mode : int { World, Local };

// A component with one field of every reflected kind.
class Probe final : public Component {
  ZOV_COMPONENT(Probe)
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec3 offset;
  Quat turn;
  Color tint;
  Mode mode = Mode::World;
  Gains gains;
  std::vector<float> weights;
  std::vector<Ref<Transform>> points;
  Ref<GameObject> target;
  Ref<Probe> peer;
  EventList onPoke;
  // Counts calls of poke(), which shows whose Probe an event really reached.
  int poked = 0;
  Gains seen;                  // state: a struct
  std::vector<float> history;  // state: a list
  int created = 0;
  // Starts at -1 so that a Probe whose onCreate never ran differs from one that ran and saw a
  // count of 0.
  int createdSawCount = -1;
  void poke() { ++poked; }
  // Records the count at this moment, which lets tests prove that loading and cloning fill the
  // fields before the callback runs.
  void onCreate() override {
    ++created;
    createdSawCount = count;
  }
  // The one description of the component that loading, dumping and cloning share. Entries given
  // through field() are settings a file may set; those given through state() are refused in files
  // and left out of a plain dump, but clones copy them. A new member needs a line here to take
  // part in any of this.
  void visit(FieldVisitor& v) override {
    v.field("flag", flag);
    v.field("count", count);
    v.field("speed", speed);
    v.field("label", label);
    v.field("offset", offset);
    v.field("turn", turn);
    v.field("tint", tint);
    v.field("mode", mode, {"World", "Local"});
    v.field("gains", gains);
    v.field("weights", weights);
    v.field("points", points);
    v.field("target", target);
    v.field("peer", peer);
    v.field("onPoke", onPoke);
    v.state("poked", poked);
    v.state("seen", seen);
    v.state("history", history);
    // Makes poke() callable by name, which is how an onPoke binding with the method "Poke" finds
    // it. An unlisted name is a load error.
    v.method("Poke", this, &Probe::poke);
  }
};

// Gives each test its own temporary folder and world, with Probe known to the loader. Files are
// written under the folder first and then loaded by relative path.
class AssetsFixture : public ::testing::Test {
 protected:
  // The folders must exist before write() is called, because an output stream does not create
  // missing directories. Probe is registered here so that "type": "Probe" is known before the
  // first file is loaded.
  void SetUp() override {
    fs::create_directories(dir_ / "scenes");
    fs::create_directories(dir_ / "templates");
    assets_ = &world_.addSystem<Assets>(world_, dir_);
    assets_->registry().add<Probe>();
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a following load reads it. Writing the same name again replaces the file.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  bool load(const std::string& rel, std::vector<GameObject*>& roots, std::string& error) {
    return assets_->loadObjectsFile(dir_ / rel, roots, error);
  }

  const testsupport::TempDir tmp_{"assets"};  // outlives the world below
  // Taken from tmp_, so it has to be declared after it: members are initialised in declaration
  // order.
  const fs::path dir_ = tmp_.path();
  World world_;
  Assets* assets_ = nullptr;
};

// A refers to B, which stands later in the file, so references can only be resolved once both
// objects exist. Paths appear with and without a leading slash, and the one for "peer" names an
// object but yields the Probe on it. "gains" gives only p, which leaves d to its default.
const char* kRoom = R"({"objects": [
  {"name": "A", "tag": "Player", "layer": 3, "position": [1, 2, 3], "euler": [0, 90, 0],
   "components": [{"type": "Probe", "flag": true, "count": 7, "speed": 1.5, "label": "hi",
      "offset": [1, 0, 0], "turn": {"euler": [0, 0, 90]}, "tint": [1, 0, 0], "mode": "Local",
      "gains": {"p": 5}, "weights": [0.5, 0.25], "points": ["A/Child", "B"],
      "target": "/B", "peer": "B", "onPoke": [{"target": "B", "component": "Probe", "method": "Poke"}]}],
   "children": [{"name": "Child", "position": [0, 1, 0]}]},
  {"name": "B", "active": true, "components": [{"type": "Probe", "enabled": false}]}
]})";

}  // namespace

// One file exercises the reflected kinds together: plain values, an enum by name, a nested struct,
// lists, and references to an object, a transform and a component. The event at the end is invoked
// to show that its binding reached B.
TEST_F(AssetsFixture, LoadsEveryFieldKindAndResolvesReferences) {
  write("scenes/Room.json", kRoom);
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(load("scenes/Room.json", roots, error)) << error;
  ASSERT_EQ(roots.size(), 2u);
  GameObject& a = *roots[0];
  GameObject& b = *roots[1];
  EXPECT_EQ(a.tag(), "Player");
  EXPECT_EQ(a.layer(), 3);
  EXPECT_NEAR(a.transform().position().y, 2.0f, 1e-6);
  Probe* p = a.getComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, 7);
  EXPECT_EQ(p->createdSawCount, 7) << "onCreate must see the loaded fields";
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->mode, Mode::Local);
  EXPECT_FLOAT_EQ(p->gains.p, 5.0f);
  EXPECT_FLOAT_EQ(p->gains.d, 0.1f) << "fields left out keep their defaults";
  ASSERT_EQ(p->weights.size(), 2u);
  ASSERT_EQ(p->points.size(), 2u);
  EXPECT_EQ(p->points[0].get(), a.transform().find("Child"));
  EXPECT_EQ(p->points[1].get(), &b.transform());
  EXPECT_EQ(p->target.get(), &b);
  EXPECT_EQ(p->peer.get(), b.getComponent<Probe>());
  EXPECT_FALSE(b.getComponent<Probe>()->enabled());
  // The binding sits on A but targets B, so B's counter must move. B's Probe is disabled, and the
  // call still arrives.
  p->onPoke.invoke();
  EXPECT_EQ(b.getComponent<Probe>()->poked, 1);
}

// n levels of objects, each the only child of the one above.
std::string nested(int n) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < n; ++i) s += R"({"name": "X", "children": [)";
  // The innermost object is an extra, unnamed one, so nested(n) is n + 1 objects deep: nested(2)
  // is an X in an X with an empty object inside.
  s += "{}";
  for (int i = 0; i < n; ++i) s += "]}";
  return s + "]}";
}

// Each row is a file with one mistake and the part of the message that must point at it. The load
// must fail, name the file and take back whatever it had already created.
TEST_F(AssetsFixture, BadFilesFailWithPathAndLeaveNothing) {
  struct Case {
    std::string text;
    const char* expect;  // substring of the error
  };
  // The numeric rows sit just where a careless conversion would go unnoticed: 4294967296 is 2^32,
  // which cut to 32 bits is 0 and would pass as a layer, and 1e39 is above the largest float,
  // about 3.4e38. In the depth rows a level costs one object and one array, so nested(100) has 203
  // nested brackets, below the reader's 512, and is stopped by the hierarchy bound instead.
  const Case cases[] = {
      {"{\"objects\": [", "malformed JSON"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})", "objects[0] (X).components[0]: unknown component type \"Nope\""},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "sped": 1}]}]})", "objects[0] (X).components[0] (Probe).sped: unknown field"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "count": "many"}]}]})", "(Probe).count: expected an integer, got a string"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "target": "Ghost"}]}]})", "(Probe).target: no object \"Ghost\""},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "peer": "X/Y"}]}], "z": 1})", "no object \"X/Y\""},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "mode": "Sideways"}]}]})", "(Probe).mode: unknown value \"Sideways\""},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "gains": {"q": 1}}]}]})", "(Probe).gains.q: unknown field"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "weights": [1, "a"]}]}]})", "(Probe).weights[1]: expected a number"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "poked": 1}]}]})", "(Probe).poked: run-time state, not a setting"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "gains": {"out": 1}}]}]})", "(Probe).gains.out: run-time state"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "seen": {}}]}]})", "(Probe).seen: run-time state"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "history": []}]}]})", "(Probe).history: run-time state"},
      {R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [{"type": "Probe", "count": 1, "poked": 0}]}]}]})",
       "objects[0] (X).children[0] (Y).components[0] (Probe).poked: run-time state"},
      {R"({"objects": [{"name": "X", "posiiton": [0, 0, 0]}]})", "objects[0].posiiton: unknown key"},
      // Paths name every level down to the field, siblings and list elements by index.
      {R"({"objects": [{"name": "X"}, {"name": "R", "children": [{"name": "A"}, {"name": "B", "children": [{"name": "C",
          "components": [{"type": "Probe"}, {"type": "Probe", "count": "x"}]}]}]}]})",
       "objects[1] (R).children[1] (B).children[0] (C).components[1] (Probe).count: expected an integer, got a string"},
      {R"({"objects": [{"name": "X", "children": [{"name": "A"}, {"name": "B", "children": [{"bogus": 1}]}]}]})",
       "objects[0] (X).children[1] (B).children[0].bogus: unknown key"},
      {R"({"objects": [{"name": "X", "children": [{"name": "A", "children": 3}]}]})", "objects[0] (X).children[0] (A).children: expected an array"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "points": ["X", "Ghost"]}]}]})", "(Probe).points[1]: no object \"Ghost\""},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "onPoke": [{"target": "X", "component": "Probe", "method": "Poke"},
          {"target": "X", "component": "Probe", "method": "Prod"}]}]}]})", "(Probe).onPoke[1].method: Probe has no operation \"Prod\""},
      {R"({"objects": [{"name": "X", "layer": 40}]})", "layer: expected an integer 0..31"},
      {R"({"objects": [{"name": "X", "template": "Missing"}]})", "cannot load template \"Missing\""},
      {R"({"objects": [{"name": "X", "template": "../etc/passwd"}]})", "cannot load template"},
      // Numbers that do not fit their type are errors, never a wrap or an abort.
      {"{\"objects\": [{\"name\": \"X\",\n  \"position\": [1e400, 0, 0]}]}", "line 2, column 16, after \"position\": number 1e400 is out of range"},
      {R"({"objects": [{"name": "X", "layer": 4294967296}]})", "layer: expected an integer 0..31, got 4294967296"},
      {R"({"objects": [{"name": "X", "layer": -1}]})", "layer: expected an integer 0..31"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "count": 4294967296}]}]})", "(Probe).count: 4294967296 is not a whole number in -2147483648..2147483647"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "count": 1e10}]}]})", "(Probe).count:"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "speed": 1e39}]}]})", "(Probe).speed: 1e+39 is out of range for a 32-bit float"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "offset": [0, 1e39, 0]}]}]})", "(Probe).offset: expected [x, y, z] (finite 32-bit floats)"},
      {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "mode": 4294967296}]}]})", "(Probe).mode: value 4294967296 out of range 0..1"},
      {R"({"objects": [{"name": "X", "position": [0, -1e39, 0]}]})", "objects[0] (X).position: expected [x, y, z] (finite"},
      {R"({"objects": [{"name": "X", "rotation": [0, 0, 0, 0]}]})", "objects[0] (X).rotation: a zero quaternion"},
      {R"({"objects": [{"name": "X", "scale": [1, 0, 1]}]})", "objects[0] (X).scale: every component must be non-zero"},
      // Depth: the JSON reader stops first for absurd files, the hierarchy bound for deep trees.
      {nested(20000), "nested deeper than 512 arrays and objects"},
      {nested(Assets::kMaxHierarchyDepth), "objects nested deeper than 100 levels"},
  };
  for (const Case& c : cases) {
    write("scenes/Bad.json", c.text);
    // Taken anew for each row, since the world is shared by all of them. In rows whose mistake
    // lies in a second object or a child, earlier objects may already exist when it is found, and
    // they have to go again.
    const size_t before = world_.scene().objectCount();
    std::vector<GameObject*> roots;
    std::string error;
    // The text is cut to 200 characters because the deepest row is hundreds of kilobytes long.
    EXPECT_FALSE(load("scenes/Bad.json", roots, error)) << c.text.substr(0, 200);
    EXPECT_NE(error.find(c.expect), std::string::npos) << "error: " << error << "\nwanted: " << c.expect;
    EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
    EXPECT_EQ(world_.scene().objectCount(), before) << "half-loaded objects left behind for " << c.text.substr(0, 200);
    // Several rows would leave an "X" behind; finding one would also let a later row's reference
    // to that name resolve wrongly.
    EXPECT_EQ(world_.scene().find("X"), nullptr);
  }
}

// The file's root: a scene's object list (empty is a valid, empty scene) or a template's one
// object. Any other shape is refused by name, never read as an empty list.
TEST_F(AssetsFixture, FileRootsOtherThanAnObjectListOrOneRootAreRefused) {
  // Rows with a null expect must load and give the stated number of roots. The others must fail
  // with that text, and their roots value is not looked at.
  struct Case {
    const char* text;
    const char* expect;  // substring of the error; null: loads, with `roots` root objects
    size_t roots;
  };
  const Case cases[] = {
      {R"({"objects": []})", nullptr, 0},
      {R"({"name": "Room", "objects": [{"name": "X"}]})", nullptr, 1},
      {R"({"root": {"name": "X"}})", nullptr, 1},
      {"", "malformed JSON", 0},
      {"{}", R"(expected "objects": [...] or "root": {...})", 0},
      {"[]", R"(expected "objects": [...] or "root": {...})", 0},
      {"null", R"(expected "objects": [...] or "root": {...})", 0},
      {R"("objects")", R"(expected "objects": [...] or "root": {...})", 0},
      {R"({"object": [{"name": "X"}]})", R"(expected "objects": [...] or "root": {...})", 0},
      {R"({"objects": null})", "objects: expected an array of objects, got null", 0},
      {R"({"objects": {"name": "X"}})", "objects: expected an array of objects, got object", 0},
      {R"({"objects": [null]})", "objects[0]: expected an object", 0},
      {R"({"objects": [{"name": "A"}, 3]})", "objects[1]: expected an object", 0},
      {R"({"root": null})", "root: expected an object, got null", 0},
      {R"({"root": []})", "root: expected an object, got array", 0},
      {R"({"root": [{"name": "X"}]})", "root: expected an object, got array", 0},
      {R"({"root": "X"})", "root: expected an object, got string", 0},
      {R"({"objects": [{"name": "A"}], "root": {"name": "X"}})", R"(both "objects" and "root")", 0},
      {R"({"objects": [], "root": {"name": "X"}})", R"(both "objects" and "root")", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write("scenes/Root.json", c.text);
    const size_t before = world_.scene().objectCount();
    std::vector<GameObject*> roots;
    std::string error;
    const bool ok = load("scenes/Root.json", roots, error);
    if (!c.expect) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(roots.size(), c.roots);
      // Removes what an accepted row created, so that the rows after it start from an empty scene
      // again.
      for (GameObject* r : roots) world_.scene().destroyImmediate(r);
      continue;
    }
    EXPECT_FALSE(ok);
    // The colon and space are part of the check: the file's path comes directly before the
    // message.
    EXPECT_NE(error.find("Root.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << "error: " << error << "\nwanted: " << c.expect;
    EXPECT_EQ(world_.scene().objectCount(), before) << "nothing left behind";
  }
}

// Siblings come out in file order at every level (the creation order is the callback order),
// and a tree as deep as the bound allows loads whole.
TEST_F(AssetsFixture, DeepAndWideTreesKeepTheFileOrder) {
  // One less than the bound, because nested() adds the innermost object: with a bound of 100,
  // nested(99) is exactly 100 levels. The table of bad files uses the bound itself, one level too
  // many.
  write("scenes/Deep.json", nested(Assets::kMaxHierarchyDepth - 1));
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(load("scenes/Deep.json", roots, error)) << error;
  int depth = 0;
  // Follows the first child down to the leaf and counts the objects passed, the root included.
  for (const Transform* t = &roots[0]->transform(); t; t = t->childCount() ? t->child(0) : nullptr) ++depth;
  EXPECT_EQ(depth, Assets::kMaxHierarchyDepth);

  write("scenes/Wide.json", R"({"objects": [{"name": "R", "children": [{"name": "A", "children": [{"name": "A1"}, {"name": "A2"}]},
      {"name": "B"}]}, {"name": "S"}]})");
  // The vector still holds the root of the deep scene, so a size of 2 below also shows that a load
  // replaces its content and does not append.
  ASSERT_TRUE(load("scenes/Wide.json", roots, error)) << error;
  ASSERT_EQ(roots.size(), 2u);
  const Transform& r = roots[0]->transform();
  const Transform& a = *r.find("A");
  // The order expected is parent first, then each child with its whole subtree before the next
  // sibling: R, A, A1, A2, B, S. A level-by-level order would put B before A1 and fail.
  const GameObject* created[] = {roots[0], &a.gameObject(), &a.child(0)->gameObject(), &a.child(1)->gameObject(),
                                 &r.child(1)->gameObject(), roots[1]};
  const char* names[] = {"R", "A", "A1", "A2", "B", "S"};
  for (size_t i = 0; i < std::size(created); ++i) {
    EXPECT_EQ(created[i]->name(), names[i]);
    if (i > 0) {
      // Instance ids grow with creation, so comparing neighbours is enough to prove the whole
      // order.
      EXPECT_LT(created[i - 1]->instanceId(), created[i]->instanceId()) << names[i];
    }
  }
}

// A chain of templates, each the next one's copy, adds no level; it is bounded by file count.
TEST_F(AssetsFixture, TemplateChainsAreBounded) {
  // Writes files numbered from 0 to length - 1, each with a root that only names the next one as
  // its template. The last has a plain object, which ends the chain.
  const auto chain = [this](const std::string& prefix, int length) {
    for (int i = 0; i < length; ++i)
      write("templates/" + prefix + std::to_string(i) + ".json",
            i + 1 < length ? R"({"root": {"template": ")" + prefix + std::to_string(i + 1) + "\"}}"
                           : std::string(R"({"root": {"name": "End"}})"));
  };
  chain("Short", Assets::kMaxHierarchyDepth);
  ASSERT_NE(assets_->templateObject("Short0"), nullptr);
  // Has to be checked before the long chain is loaded, because that one puts this very text in the
  // log.
  EXPECT_FALSE(world_.log().contains("files deep"));
  // Files Long0 to Long100 are 101 files. The last is refused, and the failure passes back up the
  // chain, so that asking for Long0 gives null as well.
  chain("Long", Assets::kMaxHierarchyDepth + 1);
  EXPECT_EQ(assets_->templateObject("Long0"), nullptr);
  EXPECT_TRUE(world_.log().contains("Template \"Long100\": templates nested more than 100 files deep"));
}

// The original tree holds references to its own child, to that child's components and to an object
// outside. In the copy the first two kinds must point into the copy, while the outside ones stay
// as they are.
TEST_F(AssetsFixture, CloneRemapsInsideReferencesAndKeepsOutsideOnes) {
  GameObject& outside = world_.scene().createObject("Outside");
  GameObject& root = world_.scene().createObject("Root");
  GameObject& child = world_.scene().createObject("Child", &root.transform());
  Probe& rp = root.addComponent<Probe>();
  Probe& cp = child.addComponent<Probe>();
  rp.target = &child;
  rp.peer = &cp;
  rp.points = {&child.transform(), &outside.transform()};
  cp.target = &outside;
  // The binding targets the original child, so that the invoke at the end shows whether the copy's
  // event was remapped too.
  rp.onPoke.addBinding({&child, "Probe", "Poke"});
  rp.count = 3;

  GameObject& copy = instantiate(root, Vec3{5, 0, 0}, Quat::identity());
  Probe* cr = copy.getComponent<Probe>();
  GameObject* cchild = &copy.transform().find("Child")->gameObject();
  ASSERT_NE(cr, nullptr);
  EXPECT_NE(cchild, &child);
  EXPECT_EQ(cr->target.get(), cchild);
  EXPECT_EQ(cr->peer.get(), cchild->getComponent<Probe>());
  EXPECT_EQ(cr->points[0].get(), &cchild->transform());
  EXPECT_EQ(cr->points[1].get(), &outside.transform());
  EXPECT_EQ(cchild->getComponent<Probe>()->target.get(), &outside);
  // The original's own onCreate ran in addComponent, when count was still 0. A 3 here can only
  // come from fields copied before the clone's onCreate.
  EXPECT_EQ(cr->createdSawCount, 3);
  EXPECT_NEAR(copy.transform().position().x, 5.0f, 1e-6);
  cr->onPoke.invoke();
  EXPECT_EQ(cchild->getComponent<Probe>()->poked, 1);
  // Had the binding kept its old target, this counter would have moved and not the copy's.
  EXPECT_EQ(cp.poked, 0);
}

// The scene uses one template in two ways: as the value of a reference, which gives the dormant
// template object itself, and as the source of a placed object, which gives a live copy.
TEST_F(AssetsFixture, TemplatesStayDormantAndSpawnLiveCopies) {
  write("templates/Crate.json", R"({"root": {"name": "Crate", "components": [{"type": "Probe", "count": 2, "target": "Crate/Lid"}],
                                    "children": [{"name": "Lid"}]}})");
  write("scenes/S.json", R"({"objects": [{"name": "Spawner", "components": [{"type": "Probe", "target": {"template": "Crate"}}]},
                                         {"name": "Placed", "template": "Crate", "position": [0, 3, 0]}]})");
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(load("scenes/S.json", roots, error)) << error;
  GameObject* tmpl = assets_->templateObject("Crate");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_FALSE(tmpl->activeInHierarchy());
  EXPECT_EQ(tmpl->getComponent<Probe>()->created, 0) << "template components never run";
  // A reference to a template makes no copy: it is the same object that templateObject() returns,
  // so a spawner can instantiate it later.
  EXPECT_EQ(roots[0]->getComponent<Probe>()->target.get(), tmpl);
  GameObject& placed = *roots[1];
  EXPECT_EQ(placed.getComponent<Probe>()->created, 1);
  // The path "Crate/Lid" was resolved inside the template, and the copy's reference leads to its
  // own Lid although the copy is named "Placed".
  EXPECT_EQ(placed.getComponent<Probe>()->target.get(), &placed.transform().find("Lid")->gameObject());
  // A key beside "template" applies to the copy on top of what the template gives.
  EXPECT_NEAR(placed.transform().position().y, 3.0f, 1e-6);
}

// Dumps a loaded Probe to text, applies the text to a fresh one and dumps that again. Equal texts
// cover the settings in one comparison, without naming each of them.
TEST_F(AssetsFixture, FieldJsonRoundTrip) {
  write("scenes/Room.json", kRoom);
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(load("scenes/Room.json", roots, error)) << error;
  Probe& p = *roots[0]->getComponent<Probe>();
  // Turns a reference into the path written in the dump, and the lookup below turns that path back
  // into an object. The two must agree on the form, or applying the text fails on its references.
  // The pointer cast gives null for an object of another type, where a reference cast would throw.
  RefNamer namer = [](const Object& o) {
    auto* g = dynamic_cast<const GameObject*>(&o);
    return g ? g->transform().path() : std::string();
  };
  const std::string text = fieldsToJson(p, namer);
  GameObject& other = world_.scene().createObject("Other");
  Probe& q = other.addComponent<Probe>();
  RefLookup lookup = [&](const std::string& ref) { return world_.scene().find(ref); };
  ASSERT_TRUE(applyFieldsJson(q, text, lookup, "Other", error)) << error;
  EXPECT_EQ(fieldsToJson(q, namer), text);
  EXPECT_EQ(q.points[0].get(), p.points[0].get());
  EXPECT_EQ(q.mode, Mode::Local);
}

// A plain dump holds settings only, FieldSet::All adds the state, and a clone takes both. State is
// set in each shape it can have: a number, a struct, a list and a member inside a setting.
TEST_F(AssetsFixture, StateIsDumpedOnRequestAndCopiedByClones) {
  GameObject& root = world_.scene().createObject("Root");
  Probe& p = root.addComponent<Probe>();
  p.count = 2;
  p.poked = 4;
  p.gains.out = 0.5f;
  p.seen.p = 3;
  p.history = {1, 2};
  RefNamer namer = [](const Object& o) {
    auto* g = dynamic_cast<const GameObject*>(&o);
    return g ? g->transform().path() : std::string();
  };
  const nlohmann::json settings = nlohmann::json::parse(fieldsToJson(p, namer));
  for (const char* key : {"poked", "seen", "history"}) EXPECT_FALSE(settings.contains(key)) << key;
  // The struct itself is a setting and stays in the dump; only its state member is dropped.
  EXPECT_FALSE(settings["gains"].contains("out"));
  EXPECT_EQ(settings["count"], 2);
  const nlohmann::json all = nlohmann::json::parse(fieldsToJson(p, namer, -1, FieldSet::All));
  EXPECT_EQ(all["poked"], 4);
  // 0.5 is exact in both float and double, so plain equality holds. A value such as 0.1f would
  // differ from the double 0.1.
  EXPECT_EQ(all["gains"]["out"], 0.5);
  EXPECT_EQ(all["seen"]["p"], 3);
  EXPECT_EQ(all["history"], nlohmann::json::array({1, 2}));

  // A copy starts from the original's state as well as its settings.
  Probe& c = *instantiate(root).getComponent<Probe>();
  EXPECT_EQ(c.poked, 4);
  EXPECT_EQ(c.gains.out, 0.5f);
  EXPECT_EQ(c.seen.p, 3.0f);
  EXPECT_EQ(c.history, p.history);
}

// loadSceneNow() switches at once, while loadScene() only notes the request, which the next frame
// carries out. The switch removes the old scene's objects except those marked to be kept.
TEST_F(AssetsFixture, SceneLoadKeepsMarkedObjectsAndRaisesEvent) {
  write("scenes/One.json", R"({"objects": [{"name": "First"}]})");
  write("scenes/Two.json", R"({"objects": [{"name": "Second"}]})");
  auto& sm = world_.addSystem<SceneManager>(world_, std::vector<std::string>{"scenes/One.json", "scenes/Two.json"});
  int loads = 0;
  sm.sceneLoaded().add([&] { ++loads; });
  ASSERT_TRUE(sm.loadSceneNow(0));
  GameObject& keeper = world_.scene().createObject("Keeper");
  keeper.setKeepOnSceneLoad(true);
  sm.loadScene(1);
  EXPECT_NE(world_.scene().find("First"), nullptr) << "the load waits for the end of the frame";
  // This frame performs the pending load, and the checks after it see the new scene.
  world_.frame(1.0f / 90.0f);
  EXPECT_EQ(world_.scene().find("First"), nullptr);
  EXPECT_NE(world_.scene().find("Second"), nullptr);
  EXPECT_NE(world_.scene().find("Keeper"), nullptr);
  EXPECT_EQ(sm.activeSceneIndex(), 1);
  // One event for the immediate load and one for the deferred one.
  EXPECT_EQ(loads, 2);
  // An index outside the list is reported in the log by the call itself, with no frame run in
  // between.
  sm.loadScene(7);
  EXPECT_TRUE(world_.log().contains("Scene index 7 is not in the scene list"));
}

// A scene's lower limit comes from its file when given; a bad value refuses the file with the
// key named, like any other bad field.
TEST_F(AssetsFixture, SceneLowerLimitIsReadAndChecked) {
  // For rows that must fail, value is not looked at. A null is refused as a bad value, and only a
  // missing key counts as not given.
  struct Case {
    const char* lowerLimit;  // the key's JSON text, null: no key
    bool ok;
    float value;
  };
  const Case cases[] = {
      {nullptr, true, 0},  {"-3.5", true, -3.5f}, {"12", true, 12.0f},
      {"\"deep\"", false, 0}, {"null", false, 0}, {"1e39", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lowerLimit ? c.lowerLimit : "(none)");
    // The closing brace is left off here so that the optional key can be appended; the write below
    // adds it.
    std::string text = R"({"objects": [{"name": "Floor"}])";
    if (c.lowerLimit) text += std::string(R"(, "lowerLimit": )") + c.lowerLimit;
    write("scenes/Limit.json", text + "}");
    std::vector<GameObject*> roots;
    std::string error;
    SceneSettings settings;
    // Any old value would do as long as no row uses it. It shows that a file without the key
    // clears the setting and does not leave the previous scene's limit in force.
    settings.lowerLimit = 99.0f;  // overwritten on success, whatever the file says
    const bool ok = assets_->loadObjectsFile(dir_ / "scenes/Limit.json", roots, error, &settings);
    EXPECT_EQ(ok, c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find("lowerLimit"), std::string::npos) << error;
      EXPECT_TRUE(roots.empty());
    } else if (c.lowerLimit) {
      EXPECT_EQ(settings.lowerLimit, c.value);
    } else {
      EXPECT_FALSE(settings.lowerLimit.has_value());
    }
    // Keeps the "Floor" of one row out of the next; after a failed load the list is empty and
    // nothing happens.
    for (GameObject* r : roots) world_.scene().destroyImmediate(r);
  }
}

// Reads a list of three scenes with different values for "first". The index counts from 0, so 2 is
// the last one allowed and 3 the first refused.
TEST_F(AssetsFixture, SceneListNamesItsFirstScene) {
  struct Case {
    const char* first;  // the key's JSON text, null: no key
    bool ok;
    int index;
  };
  const Case cases[] = {
      {nullptr, true, 0}, {"2", true, 2}, {"0", true, 0},
      {"3", false, 0},    {"-1", false, 0}, {"1.5", false, 0}, {"\"2\"", false, 0}, {"18446744073709551615", false, 0},
  };
  // The largest row, 18446744073709551615, is 2^64 - 1, which a conversion to a signed type would
  // turn into -1. It must be refused with the same message as the other bad values.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first ? c.first : "(none)");
    std::string text = R"({"scenes": ["scenes/A.json", "scenes/B.json", "scenes/C.json"])";
    if (c.first) text += std::string(R"(, "first": )") + c.first;
    write("scenes.json", text + "}");
    std::vector<std::string> scenes;
    std::string error;
    // No row expects 77, so the case without the key proves that 0 was written and not merely left
    // standing.
    int first = 77;
    const bool ok = SceneManager::readSceneList(dir_ / "scenes.json", scenes, error, &first);
    EXPECT_EQ(ok, c.ok) << error;
    if (ok) {
      EXPECT_EQ(first, c.index);
      EXPECT_EQ(scenes.size(), 3u);
    } else {
      EXPECT_NE(error.find("\"first\" must be a build index 0..2"), std::string::npos) << error;
    }
  }
}
