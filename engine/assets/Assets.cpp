#include "engine/assets/Assets.h"

#include "engine/assets/Instantiate.h"
#include "engine/assets/detail/JsonFieldIO.h"
#include "engine/runtime/JsonText.h"
#include "engine/runtime/World.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

using nlohmann::json;

namespace {

bool readFloats(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!detail::jsonFloat(v[i], out[i])) return false;
  return true;
}

// Levels from t up to its root (a root is at depth 1).
int depthOf(const Transform* t) {
  int d = 0;
  for (; t; t = t->parent()) ++d;
  return d;
}

// Levels of the deepest branch under t, t included; iterative, since the tree may be the
// one being checked.
int heightOf(const Transform& t) {
  int best = 0;
  std::vector<std::pair<const Transform*, int>> stack{{&t, 1}};
  while (!stack.empty()) {
    auto [node, d] = stack.back();
    stack.pop_back();
    best = std::max(best, d);
    for (int i = 0; i < node->childCount(); ++i) stack.emplace_back(node->child(i), d + 1);
  }
  return best;
}

bool readText(const std::filesystem::path& file, std::string& text, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": cannot read file";
    return false;
  }
  if (size > Assets::kMaxFileBytes) {
    error = file.string() + ": file larger than " + std::to_string(Assets::kMaxFileBytes) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot open file";
    return false;
  }
  text.resize(static_cast<size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) {
    error = file.string() + ": short read";
    return false;
  }
  return true;
}

// Builds the objects of one file in two passes: structure and components first, so that
// references anywhere in the file resolve; then every component's fields.
//
// The object tree is walked with an explicit stack (a file's nesting costs heap, not C stack),
// in the same depth-first order as the file reads, so creation order is the file's order. Each
// object built is recorded as a node (its JSON, its parent node, its index); the path text of an
// error ("objects[0] (Room).children[2] (Box).components[1] (Rigidbody).mass") is put together
// from those nodes only when an error is reported.
class FileLoader {
 public:
  FileLoader(Assets& assets, std::string fileName) : assets_(assets), file_(std::move(fileName)) {}

  bool load(const json& doc, std::vector<GameObject*>& roots, std::string& error) {
    // The root: a scene's list of objects (empty is a valid, empty scene) or a template's one
    // object. Anything else is a bad file, never read as an empty list: a file with both keys
    // would lose one of them.
    const bool hasObjects = doc.is_object() && doc.contains("objects");
    const bool hasRoot = doc.is_object() && doc.contains("root");
    if (hasObjects && hasRoot) return fail("both \"objects\" and \"root\": a file holds one or the other", error);
    if (!hasObjects && !hasRoot) return fail("expected \"objects\": [...] or \"root\": {...}", error);
    const json* objects = nullptr;
    if (hasRoot) {
      if (!doc["root"].is_object()) return fail("root: expected an object, got " + std::string(doc["root"].type_name()), error);
      single_ = json::array({doc["root"]});
      objects = &single_;
    } else {
      objects = &doc["objects"];
      if (!objects->is_array()) return fail("objects: expected an array of objects, got " + std::string(objects->type_name()), error);
    }
    for (size_t i = 0; i < objects->size(); ++i) {
      GameObject* g = buildTree((*objects)[i], i);
      if (!g) break;
      roots_.push_back(g);
    }
    for (size_t i = 0; i < pending_.size() && error_.empty(); ++i) {
      const Pending& p = pending_[i];
      // The reader's messages start with the field's path below the component (".mass: ...").
      std::string e;
      if (!detail::readFields(*p.component, *p.fields, lookup(), std::string(), e))
        error_ = componentPath(p) + e;
      else if (std::string problem = p.component->checkFields(); !problem.empty())
        error_ = componentPath(p) + "." + problem;
    }
    if (!error_.empty()) {
      // orphans_ holds every root built, the failed one included (roots_ is a subset).
      for (GameObject* r : orphans_) assets_.world().scene().destroyImmediate(r);
      return fail(error_, error);
    }
    roots = roots_;
    return true;
  }

 private:
  // One object of the file: where it stands, for error paths.
  struct Node {
    const json* object;
    int parent;    // index in nodes_, -1 for a root
    size_t index;  // in the parent's "children", or in the file's "objects"
  };
  struct Pending {
    Component* component;
    const json* fields;
    int node;
    size_t index;  // in the object's "components"
  };

  bool fail(const std::string& msg, std::string& error) {
    error = file_ + ": " + msg;
    return false;
  }
  void setError(const std::string& msg) {
    if (error_.empty()) error_ = msg;
  }

  // The object's name as built (every node but the one being checked has a valid one).
  static std::string nameOf(const json& o) {
    const auto it = o.find("name");
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string("GameObject");
  }
  // "objects[0] (Room).children[2]": the node's place, without its own name.
  std::string placePath(int node) const {
    std::vector<int> chain;
    for (int n = node; n >= 0; n = nodes_[static_cast<size_t>(n)].parent) chain.push_back(n);
    std::string s;
    for (size_t k = chain.size(); k-- > 0;) {
      const Node& n = nodes_[static_cast<size_t>(chain[k])];
      s += n.parent < 0 ? "objects[" : ".children[";
      s += std::to_string(n.index) + "]";
      if (k > 0) s += " (" + nameOf(*n.object) + ")";
    }
    return s;
  }
  // "objects[0] (Room).children[2] (Box)".
  std::string objectPath(int node) const {
    return placePath(node) + " (" + nameOf(*nodes_[static_cast<size_t>(node)].object) + ")";
  }
  std::string componentPath(const Pending& p) const {
    return objectPath(p.node) + ".components[" + std::to_string(p.index) + "] (" + (*p.fields)["type"].get<std::string>() +
           ")";
  }

  RefLookup lookup() {
    return [this](const std::string& ref) -> GameObject* {
      if (ref.rfind("template:", 0) == 0) return assets_.templateObject(ref.substr(9));
      std::string_view p = ref;
      if (!p.empty() && p.front() == '/') p.remove_prefix(1);
      const size_t slash = p.find('/');
      const std::string_view rootName = p.substr(0, slash);
      for (GameObject* r : roots_) {
        if (r->name() != rootName) continue;
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->transform().find(p.substr(slash + 1))) return &t->gameObject();
      }
      return nullptr;
    };
  }

  // Builds the file's index-th root and everything under it; null on the first error.
  GameObject* buildTree(const json& rootObject, size_t index) {
    struct Work {
      const json* object;
      Transform* parent;
      int parentNode;
      size_t index;
    };
    std::vector<Work> stack{{&rootObject, nullptr, -1, index}};
    GameObject* root = nullptr;
    while (!stack.empty() && error_.empty()) {
      const Work w = stack.back();
      stack.pop_back();
      const int node = static_cast<int>(nodes_.size());
      nodes_.push_back(Node{w.object, w.parentNode, w.index});
      GameObject* g = buildObject(*w.object, w.parent, node);
      if (!g) return nullptr;
      if (!root) root = g;
      if (const auto it = w.object->find("children"); it != w.object->end()) {
        if (!it->is_array()) return bad(objectPath(node) + ".children: expected an array");
        // Pushed last child first, so that the first is built next: the file's order.
        for (size_t i = it->size(); i-- > 0;) stack.push_back(Work{&(*it)[i], &g->transform(), node, i});
      }
    }
    return error_.empty() ? root : nullptr;
  }

  // One object with its components (their fields are read later); its children are the caller's.
  GameObject* buildObject(const json& o, Transform* parent, int node) {
    if (!o.is_object()) return bad(placePath(node) + ": expected an object");
    static const char* const kKeys[] = {"name", "tag", "layer", "active", "keepOnLoad", "position", "rotation",
                                        "euler", "scale", "components", "children", "template"};
    for (auto it = o.begin(); it != o.end(); ++it)
      if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
          std::end(kKeys))
        return bad(placePath(node) + "." + it.key() + ": unknown key");
    if (o.contains("name") && !o["name"].is_string()) return bad(placePath(node) + ".name: expected a string");
    const std::string name = nameOf(o);
    const auto at = [&] { return objectPath(node); };
    Scene& scene = assets_.world().scene();
    GameObject* g = nullptr;
    const bool fromTemplate = o.contains("template");
    if (fromTemplate) {
      if (!o["template"].is_string()) return bad(at() + ".template: expected a template name");
      GameObject* t = assets_.templateObject(o["template"].get<std::string>());
      if (!t) return bad(at() + ".template: cannot load template \"" + o["template"].get<std::string>() + "\"");
      if (depthOf(parent) + heightOf(t->transform()) > Assets::kMaxHierarchyDepth)
        return bad(at() + ".template: the copy would nest objects deeper than " + std::to_string(Assets::kMaxHierarchyDepth) +
                   " levels");
      g = &instantiate(*t, parent);
      g->setName(name);
    } else {
      if (depthOf(parent) + 1 > Assets::kMaxHierarchyDepth)
        return bad(at() + ": objects nested deeper than " + std::to_string(Assets::kMaxHierarchyDepth) + " levels");
      g = &scene.createObject(name, parent);
    }
    if (!parent) orphans_.push_back(g);
    Transform& tr = g->transform();
    float f[4];
    if (o.contains("position")) {
      if (!readFloats(o["position"], f, 3)) return bad(at() + ".position: expected [x, y, z] (finite 32-bit floats)");
      tr.setLocalPosition({f[0], f[1], f[2]});
    }
    if (o.contains("rotation")) {
      if (!readFloats(o["rotation"], f, 4)) return bad(at() + ".rotation: expected [x, y, z, w] (finite 32-bit floats)");
      const double len2 = double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2] + double(f[3]) * f[3];
      if (!(len2 > 1e-12)) return bad(at() + ".rotation: a zero quaternion is no rotation (use [0, 0, 0, 1])");
      tr.setLocalRotation(Quat{f[0], f[1], f[2], f[3]});
    }
    if (o.contains("euler")) {
      if (!readFloats(o["euler"], f, 3)) return bad(at() + ".euler: expected [x, y, z] degrees (finite 32-bit floats)");
      tr.setLocalRotation(Quat::euler(f[0], f[1], f[2]));
    }
    if (o.contains("scale")) {
      if (!readFloats(o["scale"], f, 3)) return bad(at() + ".scale: expected [x, y, z] (finite 32-bit floats)");
      // Negative scale mirrors (kept); zero flattens the object and has no inverse.
      if (f[0] == 0.0f || f[1] == 0.0f || f[2] == 0.0f) return bad(at() + ".scale: every component must be non-zero");
      tr.setLocalScale({f[0], f[1], f[2]});
    }
    if (o.contains("tag")) {
      if (!o["tag"].is_string()) return bad(at() + ".tag: expected a string");
      g->setTag(o["tag"].get<std::string>());
    }
    if (o.contains("layer")) {
      int layer = -1;
      if (!o["layer"].is_number_integer() || !detail::jsonInt(o["layer"], layer) || layer < 0 || layer > 31)
        return bad(at() + ".layer: expected an integer 0..31, got " + o["layer"].dump());
      g->setLayer(layer);
    }
    if (o.contains("active")) {
      if (!o["active"].is_boolean()) return bad(at() + ".active: expected a boolean");
      g->setActive(o["active"].get<bool>());
    }
    if (o.contains("keepOnLoad")) {
      if (!o["keepOnLoad"].is_boolean()) return bad(at() + ".keepOnLoad: expected a boolean");
      g->setKeepOnSceneLoad(o["keepOnLoad"].get<bool>());
    }
    if (o.contains("components")) {
      const json& cs = o["components"];
      if (!cs.is_array()) return bad(at() + ".components: expected an array");
      for (size_t i = 0; i < cs.size(); ++i) {
        const json& c = cs[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          return bad(at() + ".components[" + std::to_string(i) + "]: expected an object with a \"type\"");
        const std::string& type = c["type"].get_ref<const std::string&>();
        Component* comp = nullptr;
        if (type == "Transform") {
          comp = &g->transform();
        } else if (Component* existing = fromTemplate ? firstOfType(*g, type) : nullptr) {
          comp = existing;  // on a template copy, an entry of a type the root has overrides it
        } else {
          comp = assets_.registry().create(type, *g);
          if (!comp)
            return bad(at() + ".components[" + std::to_string(i) + "]: unknown component type \"" + type + "\"");
        }
        pending_.push_back(Pending{comp, &c, node, i});
      }
    }
    return g;
  }

  static Component* firstOfType(GameObject& g, const std::string& type) {
    for (const auto& c : g.components())
      if (type == c->typeName()) return c.get();
    return nullptr;
  }

  GameObject* bad(const std::string& msg) {
    setError(msg);
    return nullptr;
  }

  Assets& assets_;
  std::string file_;
  json single_;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> orphans_;  // every root built, for cleanup on failure
  std::vector<Node> nodes_;
  std::vector<Pending> pending_;
  std::string error_;
};

bool safeName(const std::string& s) {
  if (s.empty() || s.front() == '/' || s.size() > 512) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
  std::string_view v = s;
  while (!v.empty()) {
    const size_t slash = v.find('/');
    const std::string_view seg = v.substr(0, slash);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) break;
    v.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

Assets::Assets(World& world, std::filesystem::path contentDir) : world_(world), contentDir_(std::move(contentDir)) {}

Assets* Assets::get(World& w) { return w.system<Assets>(); }

std::filesystem::path Assets::resolve(const std::string& relative) const {
  if (!safeName(relative)) return {};
  return contentDir_ / relative;
}

GameObject& Assets::templatesRoot() {
  if (GameObject* r = templatesRoot_.get()) return *r;
  GameObject& r = world_.scene().createObject("Templates");
  r.setActive(false);
  r.setKeepOnSceneLoad(true);
  templatesRoot_ = &r;
  return r;
}

void Assets::addTemplate(const std::string& name, GameObject& root) {
  root.transform().setParent(&templatesRoot().transform(), false);
  templates_[name] = &root;
}

bool Assets::isTemplatePart(const GameObject& g) const {
  const GameObject* holder = templatesRoot_.get();
  return holder && g.transform().isChildOf(holder->transform());
}

std::string Assets::templateName(const GameObject& g) const {
  for (const auto& [name, ref] : templates_)
    if (ref.get() == &g) return name;
  return {};
}

GameObject* Assets::templateObject(const std::string& name) {
  if (auto it = templates_.find(name); it != templates_.end())
    if (GameObject* g = it->second.get()) return g;
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
    world_.log().error("Template \"" + name + "\" refers to itself");
    return nullptr;
  }
  // A template's file may use other templates, each loaded inside the one that names it (on the
  // C stack): the chain is bounded like the hierarchy, since a copy may add no level of its own.
  if (loading_.size() >= static_cast<size_t>(Assets::kMaxHierarchyDepth)) {
    world_.log().error("Template \"" + name + "\": templates nested more than " +
                       std::to_string(Assets::kMaxHierarchyDepth) + " files deep");
    return nullptr;
  }
  const std::filesystem::path file = resolve("templates/" + name + ".json");
  if (file.empty()) {
    world_.log().error("Template name \"" + name + "\" is not allowed");
    return nullptr;
  }
  loading_.push_back(name);
  std::vector<GameObject*> roots;
  std::string error;
  // loadObjectsFile moves a template's root under the inactive holder before any onCreate
  // could run, so no template component ever runs.
  const bool ok = loadObjectsFile(file, roots, error);
  loading_.pop_back();
  if (!ok) {
    world_.log().error(error);
    return nullptr;
  }
  if (roots.size() != 1) {
    for (GameObject* r : roots) world_.scene().destroyImmediate(r);
    world_.log().error(file.string() + ": a template holds exactly one root object");
    return nullptr;
  }
  templates_[name] = roots.front();
  return roots.front();
}

bool Assets::loadObjectsFile(const std::filesystem::path& file, std::vector<GameObject*>& roots, std::string& error,
                             SceneSettings* settings) {
  std::string text;
  if (!readText(file, text, error)) return false;
  json doc;
  if (!parseJsonText(text, doc, error)) {
    error = file.string() + ": malformed JSON (" + error + ")";
    return false;
  }
  const bool isTemplate = doc.is_object() && doc.contains("root");
  SceneSettings read;
  if (doc.is_object() && doc.contains("lowerLimit")) {
    const json& v = doc["lowerLimit"];
    const double d = v.is_number() ? v.get<double>() : 0.0;
    if (isTemplate || !v.is_number() || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      error = file.string() + ": lowerLimit: " +
              (isTemplate ? std::string("a scene setting, not for templates") : std::string("expected a finite number (m)"));
      return false;
    }
    read.lowerLimit = static_cast<float>(d);
  }
  Scene::BuildScope scope(world_.scene());
  FileLoader loader(*this, file.string());
  if (!loader.load(doc, roots, error)) return false;
  if (settings) *settings = read;
  if (isTemplate)
    for (GameObject* r : roots) r->transform().setParent(&templatesRoot().transform(), false);
  return true;
}

}  // namespace engine
