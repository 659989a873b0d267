// A test-only OpenXR runtime: the loader finds it through XR_RUNTIME_JSON and negotiates with
// xrNegotiateLoaderRuntimeInterface; every other call goes through xrGetInstanceProcAddr. One
// instance, one session, a stage space with a local space 1.7 m up, a head and two scripted
// controllers. Handles are small integers cast to the handle types.
#include "TestXRRuntime.h"

// The GL headers declare the framebuffer functions that releaseImage calls, such as
// glGenFramebuffers, when this is defined before they are included.
#define GL_GLEXT_PROTOTYPES 1
#include <X11/Xlib.h>
#include <GL/glx.h>
#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// The loader's negotiation structs (the loader-runtime interface, version 1).
enum LoaderStruct { kUninitialised = 0, kLoaderInfo = 1, kApiLayerRequest = 2, kRuntimeRequest = 3 };
// The loader passes pointers to its own structs, so field order and types here are a binary
// contract: moving or resizing a field makes both sides read the wrong bytes.
struct NegotiateLoaderInfo {
  LoaderStruct structType;
  uint32_t structVersion;
  size_t structSize;
  uint32_t minInterfaceVersion, maxInterfaceVersion;
  XrVersion minApiVersion, maxApiVersion;
};
// The loader fills in the first three fields, and the negotiation function below writes the last
// three as its answer.
struct NegotiateRuntimeRequest {
  LoaderStruct structType;
  uint32_t structVersion;
  size_t structSize;
  uint32_t runtimeInterfaceVersion;
  XrVersion runtimeApiVersion;
  PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};

struct Vec { float x, y, z; };
struct Q { float x, y, z, w; };
// Hamilton product. As a rotation, the result applies b first and then a, so the order of the
// arguments matters.
Q mul(Q a, Q b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Equals the inverse only for unit quaternions, which inverse() and rotate() rely on.
Q conj(Q q) { return {-q.x, -q.y, -q.z, q.w}; }
// Treats v as a quaternion with w = 0 and forms q * v * conj(q). A q that is not of unit length
// also scales v, by its squared length.
Vec rotate(Q q, Vec v) {
  const Q r = mul(mul(q, Q{v.x, v.y, v.z, 0}), conj(q));
  return {r.x, r.y, r.z};
}
struct Pose {
  Q q{0, 0, 0, 1};
  Vec p{0, 0, 0};
};
// For example, a at (0, 1.7, 0) without rotation and b at (-0.032, 0, 0) give (-0.032, 1.7, 0),
// the left eye in the stage.
Pose compose(const Pose& a, const Pose& b) {  // a * b: b given in a's frame
  const Vec r = rotate(a.q, b.p);
  return {mul(a.q, b.q), {a.p.x + r.x, a.p.y + r.y, a.p.z + r.z}};
}
// Undoes a, so compose(inverse(a), a) is the identity. The position has to be turned by the
// conjugate before it is negated, because the new offset is expressed in a's own axes.
Pose inverse(const Pose& a) {
  const Q c = conj(a.q);
  const Vec r = rotate(c, a.p);
  return {c, {-r.x, -r.y, -r.z}};
}
Pose fromXr(const XrPosef& p) {
  return {{p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w}, {p.position.x, p.position.y, p.position.z}};
}
XrPosef toXr(const Pose& p) { return {{p.q.x, p.q.y, p.q.z, p.q.w}, {p.p.x, p.p.y, p.p.z}}; }

struct ActionInfo {
  std::string name;
  XrActionType type;
};
// Either an action space (action is true; actionId and hand count) or a reference space (ref
// counts). The offset from the creation call applies to both kinds.
struct SpaceInfo {
  bool action = false;
  XrReferenceSpaceType ref = XR_REFERENCE_SPACE_TYPE_STAGE;
  uint64_t actionId = 0;
  int hand = -1;
  Pose offset;
};

struct Runtime {
  std::vector<std::string> paths;  // XrPath n is paths[n - 1]
  std::map<uint64_t, ActionInfo> actions;
  std::map<uint64_t, SpaceInfo> spaces;
  // Holds the latest suggestion for a profile as a whole list. component() searches it in order,
  // so the order in which the application suggested the bindings matters.
  std::map<std::string, std::vector<std::pair<uint64_t, std::string>>> suggested;  // profile -> (action, path)
  // One counter serves action sets, actions, spaces and swapchains. The constant added at creation
  // makes the kind easy to tell in a debugger, and starting at 1 keeps clear of null handles.
  uint64_t nextHandle = 1;
  bool instance = false, session = false, running = false, exitRequested = false, worn = true;
  // The state the application has been told about, not the newest one queued: it moves when
  // pollEvent hands out an event. beginSession, endSession and the action getters test this value,
  // so they depend on the application polling first.
  XrSessionState state = XR_SESSION_STATE_UNKNOWN;
  // State changes waiting to be polled, oldest first.
  std::deque<XrSessionState> events;
  std::string profile = "/interaction_profiles/oculus/touch_controller";
  ZovTestXRHand hands[2];
  Pose head{{0, 0, 0, 1}, {0, 1.7f, 0}};
  // Advanced by waitFrame and set back to 0 by reset. It drives both the reported time and the
  // hands' progress along their paths, so without frames the controllers stand still.
  int64_t frame = 0;
  ZovTestXRStats stats{};
  // Shared by all swapchains, so two swapchains acquired in turn get indices 0 and 1, then 2 and
  // 0. Which image a swapchain holds is therefore looked up in acquired.
  uint32_t swapImage = 0;
  std::map<uint64_t, std::vector<GLuint>> textures;  // per swapchain, with a GL context current
  std::map<uint64_t, uint32_t> acquired;
  std::map<uint64_t, std::pair<int, int>> sizes;

  // Drops the whole state, including the instance and session flags, spaces, queued events and
  // stats. Handles given out before are unknown afterwards and their numbers are used again, so a
  // device should be closed before the reset and a new one created after it.
  void reset() {
    *this = Runtime{};
    for (int h = 0; h < 2; ++h) {
      ZovTestXRHand& c = hands[h];
      c = ZovTestXRHand{};
      // Left hand at x = -0.25, right hand at +0.25. Start and end are the same point, so the
      // hands rest there until a test sets a path.
      const float x = h == 0 ? -0.25f : 0.25f;
      c.from[0] = c.to[0] = x;
      c.from[1] = c.to[1] = 1.1f;
      c.from[2] = c.to[2] = 0.2f;
      // Makes the rotation the identity. With all four parts zero, rotate() would collapse every
      // offset to the origin.
      c.rot[3] = 1.0f;
      c.active = 1;
      c.poseValid = 1;
    }
  }

  // Gives equal strings the same XrPath, which lets callers compare paths as numbers.
  XrPath path(const std::string& s) {
    auto it = std::find(paths.begin(), paths.end(), s);
    // Counting from 1 leaves 0 free for XR_NULL_PATH: the first string stored is path 1.
    if (it != paths.end()) return static_cast<XrPath>(it - paths.begin() + 1);
    paths.push_back(s);
    return paths.size();
  }
  // A null or unknown path gives an empty string, which the callers take as "no such path".
  std::string text(XrPath p) const { return p >= 1 && p <= paths.size() ? paths[p - 1] : std::string(); }

  // Only queues the change; rt.state stays as it is until the application polls the event.
  void push(XrSessionState s) { events.push_back(s); }

  // Straight-line position from `from` to `to`, with a fixed rotation. With pathFrames 60 and x
  // going from 0.25 to 0.1, frame 30 gives u = 0.5 and x = 0.175; from frame 60 on the hand stays
  // at the end.
  Pose handPose(int h) const {
    const ZovTestXRHand& c = hands[h];
    // Progress counts frames since the reset, not since the hand was set, so a 60-frame path set
    // at frame 70 is already at its end. A pathFrames of 0 or less keeps the hand at `from`.
    const float u = c.pathFrames > 0 ? std::min(1.0f, static_cast<float>(frame) / static_cast<float>(c.pathFrames)) : 0.0f;
    Pose p;
    p.q = {c.rot[0], c.rot[1], c.rot[2], c.rot[3]};
    p.p = {c.from[0] + (c.to[0] - c.from[0]) * u, c.from[1] + (c.to[1] - c.from[1]) * u,
           c.from[2] + (c.to[2] - c.from[2]) * u};
    return p;
  }
  // Pose of a space in the stage, and whether it is tracked.
  bool locate(const SpaceInfo& s, Pose& out) const {
    // The identity stands for the stage itself, so a stage space needs no branch below.
    Pose base;
    bool valid = true;
    if (s.action) {
      base = handPose(s.hand);
      // The pose is filled in even when this is false, so the caller must look at the return value
      // before using it.
      valid = hands[s.hand].active && hands[s.hand].poseValid;
    } else if (s.ref == XR_REFERENCE_SPACE_TYPE_VIEW) {
      base = head;
    } else if (s.ref == XR_REFERENCE_SPACE_TYPE_LOCAL) {
      base.p = {0, 1.7f, 0};
    }
    // The offset is given in the space's own frame, so it goes on the right of the product.
    out = compose(base, s.offset);
    return valid;
  }

  // The component a hand's action is bound to in the current profile ("" when unbound).
  std::string component(uint64_t action, int hand) const {
    auto it = suggested.find(profile);
    // A switched-off controller counts as unbound, which makes all its actions inactive at once.
    // The same happens when the application suggested nothing for the current profile.
    if (it == suggested.end() || !hands[hand].active) return {};
    // The closing slash keeps the match to whole path parts and is cut off with the prefix:
    // "/user/hand/right/input/a/click" becomes "input/a/click". The first match wins when an
    // action has several bindings on one hand.
    const std::string prefix = hand == 0 ? "/user/hand/left/" : "/user/hand/right/";
    for (const auto& [a, p] : it->second)
      if (a == action && p.rfind(prefix, 0) == 0) return p.substr(prefix.size());
    return {};
  }
  // Turns a component name into the scripted value. Sticks and trackpads are not here because
  // getVector2f reads their two axes directly.
  float value(const std::string& comp, int hand) const {
    const ZovTestXRHand& c = hands[hand];
    if (comp == "input/trigger/value") return c.trigger;
    // A click on an analogue control is thresholded: a trigger of 0.8 reads as 0.8 through
    // trigger/value but as 1.0 through select/click. Exactly 0.5 is not pressed.
    if (comp == "input/select/click") return c.trigger > 0.5f ? 1.0f : 0.0f;
    if (comp == "input/squeeze/value") return c.squeeze;
    if (comp == "input/squeeze/click") return c.squeeze > 0.5f ? 1.0f : 0.0f;
    // A on the right and X on the left share one field, since both are the primary button of their
    // hand; B and Y do the same below.
    if (comp == "input/a/click" || comp == "input/x/click") return static_cast<float>(c.buttonA);
    if (comp == "input/b/click" || comp == "input/y/click") return static_cast<float>(c.buttonB);
    if (comp == "input/menu/click") return static_cast<float>(c.menu);
    if (comp == "input/thumbstick/click" || comp == "input/trackpad/click") return static_cast<float>(c.stickClick);
    // Reached for components without a scripted value, which read as released although the action
    // is active.
    return 0.0f;
  }
};

// The one state behind both the OpenXR entry points and the zovtest_xr_ control functions, which
// is how a test's settings reach the device. Nothing locks it, so calls must not overlap between
// threads.
Runtime rt;
// Runs during static initialisation, after rt because it is declared below it. Without it the
// hands would start with an all-zero rotation and switched off until a test called reset.
const bool kStarted = (rt.reset(), true);  // a fresh headset from the moment the loader opens us

// OpenXR handles are pointers on 64-bit platforms; this and handle() convert between them and the
// map keys.
uint64_t id(const void* h) { return reinterpret_cast<uint64_t>(h); }
template <class H>
H handle(uint64_t v) {
  return reinterpret_cast<H>(v);
}

// ---- instance

XRAPI_ATTR XrResult XRAPI_CALL enumerateExtensions(const char*, uint32_t cap, uint32_t* count, XrExtensionProperties* props) {
  *count = 1;
  // OpenXR's two-call pattern: the first call with capacity 0 asks for the count, the second
  // brings the array. The count is written before this return so the first call gets its answer.
  if (cap == 0) return XR_SUCCESS;
  std::strcpy(props[0].extensionName, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME);
  props[0].extensionVersion = 10;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL enumerateLayers(uint32_t, uint32_t* count, XrApiLayerProperties*) {
  *count = 0;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL createInstance(const XrInstanceCreateInfo* info, XrInstance* out) {
  // Any extension besides the OpenGL one fails the call, and this is tested before any state
  // changes, so a refused creation can be retried.
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i)
    if (std::strcmp(info->enabledExtensionNames[i], XR_KHR_OPENGL_ENABLE_EXTENSION_NAME) != 0)
      return XR_ERROR_EXTENSION_NOT_PRESENT;
  // A second instance is refused until destroyInstance or a reset clears the flag.
  if (rt.instance) return XR_ERROR_LIMIT_REACHED;
  rt.instance = true;
  *out = handle<XrInstance>(0x1000);
  return XR_SUCCESS;
}
// Clears just the flag, so a test can still read the stats and suggested bindings after the device
// is gone.
XRAPI_ATTR XrResult XRAPI_CALL destroyInstance(XrInstance) {
  rt.instance = false;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL getInstanceProperties(XrInstance, XrInstanceProperties* p) {
  p->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
  std::strcpy(p->runtimeName, "zov test runtime");
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL resultToString(XrInstance, XrResult r, char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "XrResult %d", static_cast<int>(r));
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL getSystem(XrInstance, const XrSystemGetInfo* info, XrSystemId* out) {
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY) return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
  *out = 1;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL getSystemProperties(XrInstance, XrSystemId, XrSystemProperties* p) {
  p->systemId = 1;
  std::strcpy(p->systemName, "zov test headset");
  p->trackingProperties.orientationTracking = XR_TRUE;
  p->trackingProperties.positionTracking = XR_TRUE;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL enumerateViewConfigurations(XrInstance, XrSystemId, uint32_t cap, uint32_t* n,
                                                           XrViewConfigurationType* out) {
  *n = 1;
  if (cap) out[0] = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL enumerateViewConfigurationViews(XrInstance, XrSystemId, XrViewConfigurationType, uint32_t cap,
                                                               uint32_t* n, XrViewConfigurationView* out) {
  *n = 2;
  // Writes no more views than the caller has room for, while the count above still reports 2.
  for (uint32_t i = 0; i < std::min(cap, 2u); ++i) {
    // Recommended and maximum sizes agree: 64 x 48 pixels per eye with one sample.
    out[i].recommendedImageRectWidth = out[i].maxImageRectWidth = 64;
    out[i].recommendedImageRectHeight = out[i].maxImageRectHeight = 48;
    out[i].recommendedSwapchainSampleCount = out[i].maxSwapchainSampleCount = 1;
  }
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL glRequirements(XrInstance, XrSystemId, XrGraphicsRequirementsOpenGLKHR* r) {
  r->minApiVersionSupported = XR_MAKE_VERSION(3, 0, 0);
  r->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL stringToPath(XrInstance, const char* s, XrPath* out) {
  // Tests for null before reading the first character, and so also refuses an empty string.
  if (!s || s[0] != '/') return XR_ERROR_PATH_FORMAT_INVALID;
  *out = rt.path(s);
  return XR_SUCCESS;
}
// The size reported includes the closing zero: "/user/hand/left" has 15 characters and needs 16. A
// buffer that is too small is left alone, but the needed size is still returned.
XRAPI_ATTR XrResult XRAPI_CALL pathToString(XrInstance, XrPath p, uint32_t cap, uint32_t* n, char* buffer) {
  const std::string s = rt.text(p);
  if (s.empty()) return XR_ERROR_PATH_INVALID;
  *n = static_cast<uint32_t>(s.size() + 1);
  if (cap == 0) return XR_SUCCESS;
  if (cap < *n) return XR_ERROR_SIZE_INSUFFICIENT;
  std::memcpy(buffer, s.c_str(), *n);
  return XR_SUCCESS;
}
// Hands out one event per call, so the application has to loop until XR_EVENT_UNAVAILABLE to catch
// up with the newest state.
XRAPI_ATTR XrResult XRAPI_CALL pollEvent(XrInstance, XrEventDataBuffer* buffer) {
  if (rt.events.empty()) return XR_EVENT_UNAVAILABLE;
  const XrSessionState s = rt.events.front();
  rt.events.pop_front();
  // The state takes effect here, together with the delivery. A READY event still in the queue
  // therefore does not yet allow beginSession.
  rt.state = s;
  rt.stats.sessionState = s;
  // The generic event buffer is large enough for any event type, so the specific struct is written
  // over it.
  auto* e = reinterpret_cast<XrEventDataSessionStateChanged*>(buffer);
  e->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
  e->next = nullptr;
  e->session = handle<XrSession>(0x2000);
  e->state = s;
  // Nanoseconds at about 90 frames per second. The extra 1 keeps the time above zero at frame 0,
  // since OpenXR does not accept 0 as a valid time.
  e->time = rt.frame * 11111111 + 1;
  return XR_SUCCESS;
}

// ---- actions

XRAPI_ATTR XrResult XRAPI_CALL createActionSet(XrInstance, const XrActionSetCreateInfo*, XrActionSet* out) {
  *out = handle<XrActionSet>(rt.nextHandle++ + 0x10000);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL destroyActionSet(XrActionSet) { return XR_SUCCESS; }
XRAPI_ATTR XrResult XRAPI_CALL createAction(XrActionSet, const XrActionCreateInfo* info, XrAction* out) {
  const uint64_t h = rt.nextHandle++ + 0x20000;
  rt.actions[h] = {info->actionName, info->actionType};
  *out = handle<XrAction>(h);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL destroyAction(XrAction) { return XR_SUCCESS; }
XRAPI_ATTR XrResult XRAPI_CALL suggestBindings(XrInstance, const XrInteractionProfileSuggestedBinding* s) {
  const std::string profile = rt.text(s->interactionProfile);
  static const char* const kKnown[] = {
      "/interaction_profiles/khr/simple_controller", "/interaction_profiles/oculus/touch_controller",
      "/interaction_profiles/valve/index_controller", "/interaction_profiles/htc/vive_controller"};
  // An unknown or null profile path ends here, because its text matches none of the four names.
  if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return profile == k; }) == std::end(kKnown))
    return XR_ERROR_PATH_UNSUPPORTED;
  // Collected in a local list first, so a binding refused halfway leaves the profile's earlier
  // suggestion untouched.
  std::vector<std::pair<uint64_t, std::string>> list;
  for (uint32_t i = 0; i < s->countSuggestedBindings; ++i) {
    const std::string p = rt.text(s->suggestedBindings[i].binding);
    // Just the hand part is checked. The rest is stored as given, and value() decides later what
    // it reads.
    if (p.rfind("/user/hand/left/", 0) != 0 && p.rfind("/user/hand/right/", 0) != 0) return XR_ERROR_PATH_UNSUPPORTED;
    list.emplace_back(id(s->suggestedBindings[i].action), p);
  }
  rt.suggested[profile] = std::move(list);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL attachActionSets(XrSession, const XrSessionActionSetsAttachInfo*) { return XR_SUCCESS; }
// Without focus this returns a success code, not an error, so callers must compare the exact
// result. Nothing is latched here: the getters read the hands as they are at the time of the call.
XRAPI_ATTR XrResult XRAPI_CALL syncActions(XrSession, const XrActionsSyncInfo*) {
  return rt.state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}
// Needs an exact match. A null subaction path gives -1, so a query that names no hand reads as
// inactive.
int handOf(XrPath p) {
  const std::string s = rt.text(p);
  return s == "/user/hand/left" ? 0 : s == "/user/hand/right" ? 1 : -1;
}
// The hand and the current profile choose the component, and the component chooses the value. An
// action that is unbound, on a switched-off hand or read without focus is inactive and false.
XRAPI_ATTR XrResult XRAPI_CALL getBoolean(XrSession, const XrActionStateGetInfo* g, XrActionStateBoolean* s) {
  const int h = handOf(g->subactionPath);
  const std::string c = h < 0 ? std::string() : rt.component(id(g->action), h);
  s->isActive = !c.empty() && rt.state == XR_SESSION_STATE_FOCUSED;
  s->currentState = s->isActive && rt.value(c, h) > 0.5f;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL getFloat(XrSession, const XrActionStateGetInfo* g, XrActionStateFloat* s) {
  const int h = handOf(g->subactionPath);
  // The component lookup indexes the hands array, so a negative hand has to be caught first.
  const std::string c = h < 0 ? std::string() : rt.component(id(g->action), h);
  s->isActive = !c.empty() && rt.state == XR_SESSION_STATE_FOCUSED;
  // The component decides the form of the value: a squeeze of 0.6 reads as 0.6 when bound to
  // squeeze/value and as 1.0 when bound to squeeze/click.
  s->currentState = s->isActive ? rt.value(c, h) : 0.0f;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL getVector2f(XrSession, const XrActionStateGetInfo* g, XrActionStateVector2f* s) {
  const int h = handOf(g->subactionPath);
  const std::string c = h < 0 ? std::string() : rt.component(id(g->action), h);
  s->isActive = !c.empty() && rt.state == XR_SESSION_STATE_FOCUSED;
  // A bound component of whatever name gets the same two axes, so thumbstick and trackpad profiles
  // share one field. An active action implies a valid hand index.
  s->currentState = s->isActive ? XrVector2f{rt.hands[h].stick[0], rt.hands[h].stick[1]} : XrVector2f{0, 0};
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL getPose(XrSession, const XrActionStateGetInfo* g, XrActionStatePose* s) {
  const int h = handOf(g->subactionPath);
  // Does not look at poseValid: a connected controller that has lost tracking stays active here,
  // and the loss shows in locateSpace's flags.
  s->isActive = h >= 0 && !rt.component(id(g->action), h).empty() && rt.state == XR_SESSION_STATE_FOCUSED;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL applyHaptic(XrSession, const XrHapticActionInfo* info, const XrHapticBaseHeader* base) {
  const int h = handOf(info->subactionPath);
  // The hand test comes first because component() needs a valid index. Without focus the pulse is
  // dropped too, and the stats do not change.
  if (h < 0 || rt.component(id(info->action), h) != "output/haptic" || rt.state != XR_SESSION_STATE_FOCUSED)
    return XR_SUCCESS;  // nothing bound there: the pulse goes nowhere, as on a real runtime
  const auto* v = reinterpret_cast<const XrHapticVibration*>(base);
  ++rt.stats.hapticCount[h];
  rt.stats.hapticAmplitude[h] = v->amplitude;
  // Kept in nanoseconds as received; a pulse of 0.05 s is recorded as 50000000.
  rt.stats.hapticDurationNs[h] = v->duration;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL stopHaptic(XrSession, const XrHapticActionInfo*) { return XR_SUCCESS; }
XRAPI_ATTR XrResult XRAPI_CALL currentProfile(XrSession, XrPath hand, XrInteractionProfileState* s) {
  const int h = handOf(hand);
  // The profile is reported once the application has suggested bindings for it and the controller
  // is on, whatever the session state.
  s->interactionProfile = h >= 0 && rt.hands[h].active && rt.suggested.count(rt.profile) ? rt.path(rt.profile) : XR_NULL_PATH;
  return XR_SUCCESS;
}

// ---- session, spaces, frames

XRAPI_ATTR XrResult XRAPI_CALL createSession(XrInstance, const XrSessionCreateInfo* info, XrSession* out) {
  const auto* binding = static_cast<const XrBaseInStructure*>(info->next);
  // Looks at the first struct of the next chain. The Xlib binding is required by type even in
  // tests that have no GL context; its contents are not read.
  if (!binding || binding->type != XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR) return XR_ERROR_GRAPHICS_DEVICE_INVALID;
  if (rt.session) return XR_ERROR_LIMIT_REACHED;
  rt.session = true;
  rt.push(XR_SESSION_STATE_IDLE);
  // READY tells the application to begin. With the headset off the session waits in IDLE until
  // zovtest_xr_set_worn queues READY.
  if (rt.worn) rt.push(XR_SESSION_STATE_READY);
  *out = handle<XrSession>(0x2000);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL destroySession(XrSession) {
  rt.session = false;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL beginSession(XrSession, const XrSessionBeginInfo*) {
  if (rt.running) return XR_ERROR_SESSION_RUNNING;
  // The application must have polled READY, not merely have it queued.
  if (rt.state != XR_SESSION_STATE_READY) return XR_ERROR_SESSION_NOT_READY;
  rt.running = true;
  ++rt.stats.sessionsBegun;
  // The three steps up to focus are queued at once, so one full polling loop after this call
  // brings the session to FOCUSED.
  for (XrSessionState s : {XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED}) rt.push(s);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL endSession(XrSession) {
  if (!rt.running) return XR_ERROR_SESSION_NOT_RUNNING;
  // Ending is allowed once STOPPING has been polled, which follows an exit request or the headset
  // coming off.
  if (rt.state != XR_SESSION_STATE_STOPPING) return XR_ERROR_SESSION_NOT_STOPPING;
  rt.running = false;
  ++rt.stats.sessionsEnded;
  rt.push(XR_SESSION_STATE_IDLE);
  // The exit request is tested before worn: otherwise a headset still on the head would be sent
  // READY and the session would begin again instead of leaving.
  if (rt.exitRequested)
    rt.push(XR_SESSION_STATE_EXITING);
  else if (rt.worn)
    rt.push(XR_SESSION_STATE_READY);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL requestExit(XrSession) {
  // Remembered because a running session cannot exit at once. It first goes down to STOPPING, and
  // endSession reads this flag to queue EXITING.
  rt.exitRequested = true;
  if (rt.running) {
    for (XrSessionState s : {XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_STOPPING}) rt.push(s);
  } else {
    rt.push(XR_SESSION_STATE_EXITING);
  }
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL enumerateReferenceSpaces(XrSession, uint32_t cap, uint32_t* n, XrReferenceSpaceType* out) {
  const XrReferenceSpaceType kTypes[] = {XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL,
                                         XR_REFERENCE_SPACE_TYPE_STAGE};
  *n = 3;
  for (uint32_t i = 0; i < std::min(cap, 3u); ++i) out[i] = kTypes[i];
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL createReferenceSpace(XrSession, const XrReferenceSpaceCreateInfo* info, XrSpace* out) {
  const uint64_t h = rt.nextHandle++ + 0x30000;
  SpaceInfo s;
  s.ref = info->referenceSpaceType;
  s.offset = fromXr(info->poseInReferenceSpace);
  rt.spaces[h] = s;
  *out = handle<XrSpace>(h);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL createActionSpace(XrSession, const XrActionSpaceCreateInfo* info, XrSpace* out) {
  const uint64_t h = rt.nextHandle++ + 0x30000;
  SpaceInfo s;
  s.action = true;
  s.actionId = id(info->action);
  s.hand = handOf(info->subactionPath);
  // Refusing a space without a hand keeps the index used in Runtime::locate in range.
  if (s.hand < 0) return XR_ERROR_PATH_UNSUPPORTED;
  s.offset = fromXr(info->poseInActionSpace);
  rt.spaces[h] = s;
  *out = handle<XrSpace>(h);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL destroySpace(XrSpace s) {
  rt.spaces.erase(id(s));
  return XR_SUCCESS;
}
// Places both spaces in the stage and expresses one in the other. The time argument is ignored:
// the result is the pose at the current frame.
XRAPI_ATTR XrResult XRAPI_CALL locateSpace(XrSpace space, XrSpace base, XrTime, XrSpaceLocation* loc) {
  auto a = rt.spaces.find(id(space)), b = rt.spaces.find(id(base));
  if (a == rt.spaces.end() || b == rt.spaces.end()) return XR_ERROR_HANDLE_INVALID;
  Pose pa, pb;
  bool valid = rt.locate(a->second, pa);
  // The base has to be tracked as well. Calling locate before testing valid fills pb even when the
  // first space is lost.
  valid = rt.locate(b->second, pb) && valid;
  // A tracked hand still has no pose for an action that the current profile does not bind.
  if (a->second.action) valid = valid && !rt.component(a->second.actionId, a->second.hand).empty();
  // Valid and tracked bits come and go together, so lost tracking gives no estimated pose, just
  // zero flags and an identity pose.
  loc->locationFlags = valid ? XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT |
                                   XR_SPACE_LOCATION_POSITION_TRACKED_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT
                             : 0;
  // For the head at (0, 1.7, 0), the stage as base gives y = 1.7 and the local space gives y = 0.
  loc->pose = valid ? toXr(compose(inverse(pb), pa)) : XrPosef{{0, 0, 0, 1}, {0, 0, 0}};
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL locateViews(XrSession, const XrViewLocateInfo* info, XrViewState* state, uint32_t cap,
                                           uint32_t* n, XrView* views) {
  *n = 2;
  state->viewStateFlags = XR_VIEW_STATE_POSITION_VALID_BIT | XR_VIEW_STATE_ORIENTATION_VALID_BIT;
  auto b = rt.spaces.find(id(info->space));
  if (b == rt.spaces.end()) return XR_ERROR_HANDLE_INVALID;
  Pose base;
  rt.locate(b->second, base);
  for (uint32_t i = 0; i < std::min(cap, 2u); ++i) {
    // The eyes sit 32 mm to each side of the head along its own x axis, 64 mm apart, so they turn
    // with it.
    const Pose eye = compose(rt.head, Pose{{0, 0, 0, 1}, {i == 0 ? -0.032f : 0.032f, 0, 0}});
    views[i].pose = toXr(compose(inverse(base), eye));
    // Angles in radians in the order left, right, up, down; left and down are negative.
    views[i].fov = {-0.8f, 0.8f, 0.7f, -0.7f};
  }
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL enumerateSwapchainFormats(XrSession, uint32_t cap, uint32_t* n, int64_t* out) {
  *n = 1;
  if (cap) out[0] = 0x8058;  // GL_RGBA8
  return XR_SUCCESS;
}
// With the application's GL context current (the viewer), each swapchain holds three real RGBA8
// textures, and a released image is read back to count the ones drawn into; without one (unit
// tests) the images are 0 and nothing is drawn.
XRAPI_ATTR XrResult XRAPI_CALL createSwapchain(XrSession, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
  if (info->format != 0x8058 || info->width == 0 || info->height == 0) return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
  const uint64_t h = rt.nextHandle++ + 0x40000;
  std::vector<GLuint>& tex = rt.textures[h];
  // Texture name 0 marks an image without GL storage, and the release and destroy calls test for
  // it before they touch GL.
  tex.assign(3, 0);
  if (glXGetCurrentContext()) {
    glGenTextures(3, tex.data());
    // Four zero bytes per pixel. releaseImage takes a non-black centre as proof of drawing, so
    // undefined initial contents would falsify its count.
    const std::vector<unsigned char> zero(static_cast<size_t>(info->width) * info->height * 4, 0);
    for (GLuint t : tex) {
      glBindTexture(GL_TEXTURE_2D, t);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(info->width), static_cast<GLsizei>(info->height), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
      // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
      // incomplete and sample as black.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  rt.sizes[h] = {static_cast<int>(info->width), static_cast<int>(info->height)};
  *out = handle<XrSwapchain>(h);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL destroySwapchain(XrSwapchain s) {
  auto it = rt.textures.find(id(s));
  if (it != rt.textures.end()) {
    // Texture names belong to a GL context, so they are deleted only while one is current and if
    // they were really generated.
    if (glXGetCurrentContext() && it->second[0]) glDeleteTextures(3, it->second.data());
    rt.textures.erase(it);
  }
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL enumerateSwapchainImages(XrSwapchain s, uint32_t cap, uint32_t* n, XrSwapchainImageBaseHeader* out) {
  *n = 3;
  auto* images = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(out);
  const std::vector<GLuint>& tex = rt.textures[id(s)];
  // Without a GL context at creation the images are reported as 0, so the application must not
  // draw into them.
  for (uint32_t i = 0; i < std::min(cap, 3u); ++i) images[i].image = i < tex.size() ? tex[i] : 0;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL acquireImage(XrSwapchain s, const XrSwapchainImageAcquireInfo*, uint32_t* index) {
  *index = rt.swapImage++ % 3;
  // The release call does not pass an index, so the one given out here is remembered per
  // swapchain.
  rt.acquired[id(s)] = *index;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL waitImage(XrSwapchain, const XrSwapchainImageWaitInfo*) { return XR_SUCCESS; }
XRAPI_ATTR XrResult XRAPI_CALL releaseImage(XrSwapchain s, const XrSwapchainImageReleaseInfo*) {
  // Counted before the GL test, so tests without a context can still check that images come back
  // in pairs.
  ++rt.stats.imagesReleased;
  const std::vector<GLuint>& tex = rt.textures[id(s)];
  const GLuint t = tex.empty() ? 0 : tex[rt.acquired[id(s)]];
  if (t && glXGetCurrentContext()) {
    // The image's centre pixel: cleared to zero when created, the scene's colours once drawn.
    GLint previous = 0;
    // The application's framebuffer binding is saved and put back below, so its rendering goes on
    // undisturbed.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
    unsigned char px[4] = {0, 0, 0, 0};
    const auto [w, h] = rt.sizes[id(s)];
    // For a 64 x 48 image this is pixel (32, 24). A drawing that misses the centre is not counted.
    glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    // Alpha is left out, so an image merely cleared to opaque black does not count as drawn.
    if (px[0] || px[1] || px[2]) ++rt.stats.imagesDrawn;
    // Cleared again, so the next frame's count shows that frame's drawing.
    std::vector<unsigned char> zero(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL waitFrame(XrSession, const XrFrameWaitInfo*, XrFrameState* s) {
  if (!rt.running) return XR_ERROR_SESSION_NOT_RUNNING;
  // The one place where time moves on: hand paths, event times and display times all follow from
  // it.
  ++rt.frame;
  s->predictedDisplayTime = rt.frame * 11111111 + 1;
  s->predictedDisplayPeriod = 11111111;
  // While the session is only synchronized or stopping, frames still have to be waited for and
  // ended, but the application should not draw.
  s->shouldRender = rt.state == XR_SESSION_STATE_VISIBLE || rt.state == XR_SESSION_STATE_FOCUSED;
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL beginFrame(XrSession, const XrFrameBeginInfo*) {
  return rt.running ? XR_SUCCESS : XR_ERROR_SESSION_NOT_RUNNING;
}
XRAPI_ATTR XrResult XRAPI_CALL endFrame(XrSession, const XrFrameEndInfo* info) {
  if (!rt.running) return XR_ERROR_SESSION_NOT_RUNNING;
  ++rt.stats.framesEnded;
  // The count from the last frame alone, so a frame ended without drawing shows 0 here if it
  // submitted no layers.
  rt.stats.layersLastFrame = info->layerCount;
  return XR_SUCCESS;
}

// The loader reaches the runtime's functions through this table, so a newly written function stays
// unreachable until it has an entry here.
XRAPI_ATTR XrResult XRAPI_CALL getProcAddr(XrInstance, const char* name, PFN_xrVoidFunction* out) {
  struct Entry {
    const char* name;
    PFN_xrVoidFunction fn;
  };
// The functions have different signatures and are stored as one generic pointer type; the caller
// casts back by name. A name paired with the wrong function would compile and fail at the call.
#define ZOV_XR_ENTRY(n, f) {n, reinterpret_cast<PFN_xrVoidFunction>(f)}
  static const Entry kEntries[] = {
      ZOV_XR_ENTRY("xrGetInstanceProcAddr", getProcAddr),
      ZOV_XR_ENTRY("xrEnumerateInstanceExtensionProperties", enumerateExtensions),
      ZOV_XR_ENTRY("xrEnumerateApiLayerProperties", enumerateLayers),
      ZOV_XR_ENTRY("xrCreateInstance", createInstance),
      ZOV_XR_ENTRY("xrDestroyInstance", destroyInstance),
      ZOV_XR_ENTRY("xrGetInstanceProperties", getInstanceProperties),
      ZOV_XR_ENTRY("xrResultToString", resultToString),
      ZOV_XR_ENTRY("xrGetSystem", getSystem),
      ZOV_XR_ENTRY("xrGetSystemProperties", getSystemProperties),
      ZOV_XR_ENTRY("xrEnumerateViewConfigurations", enumerateViewConfigurations),
      ZOV_XR_ENTRY("xrEnumerateViewConfigurationViews", enumerateViewConfigurationViews),
      ZOV_XR_ENTRY("xrGetOpenGLGraphicsRequirementsKHR", glRequirements),
      ZOV_XR_ENTRY("xrStringToPath", stringToPath),
      ZOV_XR_ENTRY("xrPathToString", pathToString),
      ZOV_XR_ENTRY("xrPollEvent", pollEvent),
      ZOV_XR_ENTRY("xrCreateActionSet", createActionSet),
      ZOV_XR_ENTRY("xrDestroyActionSet", destroyActionSet),
      ZOV_XR_ENTRY("xrCreateAction", createAction),
      ZOV_XR_ENTRY("xrDestroyAction", destroyAction),
      ZOV_XR_ENTRY("xrSuggestInteractionProfileBindings", suggestBindings),
      ZOV_XR_ENTRY("xrAttachSessionActionSets", attachActionSets),
      ZOV_XR_ENTRY("xrSyncActions", syncActions),
      ZOV_XR_ENTRY("xrGetActionStateBoolean", getBoolean),
      ZOV_XR_ENTRY("xrGetActionStateFloat", getFloat),
      ZOV_XR_ENTRY("xrGetActionStateVector2f", getVector2f),
      ZOV_XR_ENTRY("xrGetActionStatePose", getPose),
      ZOV_XR_ENTRY("xrApplyHapticFeedback", applyHaptic),
      ZOV_XR_ENTRY("xrStopHapticFeedback", stopHaptic),
      ZOV_XR_ENTRY("xrGetCurrentInteractionProfile", currentProfile),
      ZOV_XR_ENTRY("xrCreateSession", createSession),
      ZOV_XR_ENTRY("xrDestroySession", destroySession),
      ZOV_XR_ENTRY("xrBeginSession", beginSession),
      ZOV_XR_ENTRY("xrEndSession", endSession),
      ZOV_XR_ENTRY("xrRequestExitSession", requestExit),
      ZOV_XR_ENTRY("xrEnumerateReferenceSpaces", enumerateReferenceSpaces),
      ZOV_XR_ENTRY("xrCreateReferenceSpace", createReferenceSpace),
      ZOV_XR_ENTRY("xrCreateActionSpace", createActionSpace),
      ZOV_XR_ENTRY("xrDestroySpace", destroySpace),
      ZOV_XR_ENTRY("xrLocateSpace", locateSpace),
      ZOV_XR_ENTRY("xrLocateViews", locateViews),
      ZOV_XR_ENTRY("xrEnumerateSwapchainFormats", enumerateSwapchainFormats),
      ZOV_XR_ENTRY("xrCreateSwapchain", createSwapchain),
      ZOV_XR_ENTRY("xrDestroySwapchain", destroySwapchain),
      ZOV_XR_ENTRY("xrEnumerateSwapchainImages", enumerateSwapchainImages),
      ZOV_XR_ENTRY("xrAcquireSwapchainImage", acquireImage),
      ZOV_XR_ENTRY("xrWaitSwapchainImage", waitImage),
      ZOV_XR_ENTRY("xrReleaseSwapchainImage", releaseImage),
      ZOV_XR_ENTRY("xrWaitFrame", waitFrame),
      ZOV_XR_ENTRY("xrBeginFrame", beginFrame),
      ZOV_XR_ENTRY("xrEndFrame", endFrame),
  };
#undef ZOV_XR_ENTRY
  for (const Entry& e : kEntries)
    if (std::strcmp(e.name, name) == 0) {
      *out = e.fn;
      return XR_SUCCESS;
    }
  *out = nullptr;
  return XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace

extern "C" {

// The loader looks this up by its plain name, which needs both the C linkage and the default
// visibility.
__attribute__((visibility("default"))) XrResult xrNegotiateLoaderRuntimeInterface(const NegotiateLoaderInfo* info,
                                                                                   NegotiateRuntimeRequest* request) {
  // The loader offers a range of interface versions that has to include 1: a range of 1 to 1
  // passes, one starting at 2 is refused.
  if (!info || !request || info->structType != kLoaderInfo || request->structType != kRuntimeRequest ||
      info->minInterfaceVersion > 1 || info->maxInterfaceVersion < 1)
    return XR_ERROR_INITIALIZATION_FAILED;
  request->runtimeInterfaceVersion = 1;
  request->runtimeApiVersion = XR_CURRENT_API_VERSION;
  request->getInstanceProcAddr = getProcAddr;
  return XR_SUCCESS;
}

void zovtest_xr_reset() { rt.reset(); }
// Copies the whole struct, so a test that changes its own copy must call this again. Other side
// values are ignored.
void zovtest_xr_set_hand(int side, const ZovTestXRHand* hand) {
  if (side == 0 || side == 1) rt.hands[side] = *hand;
}
// No event is queued. The new profile takes effect at the next read, provided the application has
// suggested bindings for it.
void zovtest_xr_set_profile(const char* profile) { rt.profile = profile; }
void zovtest_xr_set_worn(int worn) {
  // Setting the same value twice must not queue the state changes a second time.
  if (rt.worn == (worn != 0)) return;
  rt.worn = worn != 0;
  // A running session is taken down to STOPPING and the application then ends it. If the headset
  // is on again before that, nothing is queued here, and endSession finds worn set and queues
  // READY itself.
  if (!rt.worn && rt.running) {
    for (XrSessionState s : {XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_STOPPING}) rt.push(s);
  } else if (rt.worn && !rt.running && rt.session) {
    rt.push(XR_SESSION_STATE_READY);
  }
}
// Looks for the exact path under that profile, whichever action it was suggested for and whether
// or not the profile is the current one.
int zovtest_xr_suggested(const char* profile, const char* path) {
  auto it = rt.suggested.find(profile);
  if (it == rt.suggested.end()) return 0;
  for (const auto& [a, p] : it->second)
    if (p == path) return 1;
  return 0;
}
// A snapshot: later calls do not change it, so tests can compare one taken before an action with
// one taken after.
void zovtest_xr_stats(ZovTestXRStats* out) { *out = rt.stats; }
int64_t zovtest_xr_frame() { return rt.frame; }
}
