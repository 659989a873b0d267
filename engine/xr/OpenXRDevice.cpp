/*
 * Runs a stereo headset session through OpenXR and turns the runtime's tracking and controller
 * data into engine state. create builds everything in dependency order inside an Impl, whose
 * destructor takes it down again, so a failed step can simply return. After that two calls share
 * the Impl: update drains events, moves the session phase and reads poses and buttons, while
 * renderFrame waits for a frame, hands each eye's texture to the caller and submits the result.
 * renderFrame stores the predicted display time that the next update uses to locate head and
 * hands, so poses stay invalid until a frame has been waited for.
 */
#include "engine/xr/OpenXRDevice.h"

#include <X11/Xlib.h>
#include <GL/glx.h>
#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace engine {

// Returns string literals, so the caller may keep the pointer and must not free it. A new phase
// needs a case here.
const char* sessionPhaseName(XRSessionPhase p) {
  switch (p) {
    case XRSessionPhase::Idle: return "idle";
    case XRSessionPhase::Ready: return "ready";
    case XRSessionPhase::Synchronized: return "synchronized";
    case XRSessionPhase::Visible: return "visible";
    case XRSessionPhase::Focused: return "focused";
    case XRSessionPhase::Stopping: return "stopping";
    case XRSessionPhase::LossPending: return "loss pending";
    case XRSessionPhase::Exiting: return "exiting";
  }
  // Reached only for a value outside the enumerators listed above.
  return "?";
}

namespace {

// An OpenXR input or output struct: zeroed, with its type tag (next stays null).
template <class T>
T xrStruct(XrStructureType type) {
  T v{};
  v.type = type;
  return v;
}

// Standing eye height (m) that moves a local space (origin at the head) down to the floor.
constexpr float kStandingHeight = 1.7f;
// Sizes the per-hand arrays and bounds the hand loops. Index 0 is left and 1 is right throughout,
// matching kHandPaths and the side field of Binding.
constexpr int kHands = 2;
const char* const kHandPaths[kHands] = {"/user/hand/left", "/user/hand/right"};

// OpenXR spaces are right-handed with -z forward; the game's are left-handed with +z forward
// (y up in both). Mirroring z maps one onto the other: positions negate z, rotations x and y.
XRPose toPose(const XrPosef& p) {
  // For example, a point 3 m ahead at (1, 2, -3) becomes (1, 2, 3), and a quarter turn about y,
  // (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). Applying the same mapping twice gives
  // back the input.
  return {{p.position.x, p.position.y, -p.position.z},
          {-p.orientation.x, -p.orientation.y, p.orientation.z, p.orientation.w}};
}

// Turning a result into its name needs a live instance. When instance creation itself failed the
// handle is still null, so the number is printed instead: r = -6 gives "error -6".
std::string resultText(XrInstance instance, XrResult r) {
  char text[XR_MAX_RESULT_STRING_SIZE] = {};
  if (instance == XR_NULL_HANDLE || XR_FAILED(xrResultToString(instance, r, text))) return "error " + std::to_string(r);
  return text;
}

// One eye's image chain. It has no destructor of its own: Impl destroys the handle, so a copy
// refers to the same chain and must not be destroyed separately.
struct Swapchain {
  XrSwapchain handle = XR_NULL_HANDLE;
  int width = 0, height = 0;
  // The runtime owns these textures; they live as long as the handle, and an acquired index
  // selects one of them.
  std::vector<XrSwapchainImageOpenGLKHR> images;
};

// The bindings suggested per profile: action name -> component path under each hand.
struct Binding {
  const char* action;
  const char* component;  // under /user/hand/<side>, e.g. "input/trigger/value"
  int side;               // -1 both hands, 0 left, 1 right
};
// The action strings in the table must match the names tested in Impl::byName. An action missing
// from a profile is simply unbound there and reads as zero or false in update.
struct Profile {
  const char* path;
  std::vector<Binding> bindings;
};

// Built once on first use and shared afterwards. Physical controls differ per device but land on
// the same actions: "primary" is x on the left touch controller and a on the right, while the
// index controller has a on both hands and so uses side -1. Click components may feed float
// actions such as trigger; the runtime then reports 0 or 1.
const std::vector<Profile>& profiles() {
  static const std::vector<Profile> kProfiles = {
      {"/interaction_profiles/khr/simple_controller",
       {{"grip_pose", "input/grip/pose", -1}, {"aim_pose", "input/aim/pose", -1}, {"trigger", "input/select/click", -1},
        {"menu", "input/menu/click", -1}, {"haptic", "output/haptic", -1}}},
      {"/interaction_profiles/oculus/touch_controller",
       {{"grip_pose", "input/grip/pose", -1}, {"aim_pose", "input/aim/pose", -1}, {"trigger", "input/trigger/value", -1},
        {"grip", "input/squeeze/value", -1}, {"primary", "input/x/click", 0}, {"secondary", "input/y/click", 0},
        {"primary", "input/a/click", 1}, {"secondary", "input/b/click", 1}, {"menu", "input/menu/click", 0},
        {"stick", "input/thumbstick", -1}, {"stick_click", "input/thumbstick/click", -1}, {"haptic", "output/haptic", -1}}},
      {"/interaction_profiles/valve/index_controller",
       {{"grip_pose", "input/grip/pose", -1}, {"aim_pose", "input/aim/pose", -1}, {"trigger", "input/trigger/value", -1},
        {"grip", "input/squeeze/value", -1}, {"primary", "input/a/click", -1}, {"secondary", "input/b/click", -1},
        {"stick", "input/thumbstick", -1}, {"stick_click", "input/thumbstick/click", -1}, {"haptic", "output/haptic", -1}}},
      {"/interaction_profiles/htc/vive_controller",
       {{"grip_pose", "input/grip/pose", -1}, {"aim_pose", "input/aim/pose", -1}, {"trigger", "input/trigger/value", -1},
        {"grip", "input/squeeze/click", -1}, {"menu", "input/menu/click", -1}, {"stick", "input/trackpad", -1},
        {"stick_click", "input/trackpad/click", -1}, {"haptic", "output/haptic", -1}}},
  };
  return kProfiles;
}

}  // namespace

// Owns the OpenXR handles. Each starts null and is filled in as create proceeds, so a half-built
// Impl can be destroyed at any point.
struct OpenXRDevice::Impl {
  XrInstance instance = XR_NULL_HANDLE;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  XrSession session = XR_NULL_HANDLE;
  // floor is the base space in which head, hands and eyes are located, and the space in which the
  // projection layer is submitted. view follows the head.
  XrSpace floor = XR_NULL_HANDLE, view = XR_NULL_HANDLE;
  XrSpace gripSpace[kHands] = {XR_NULL_HANDLE, XR_NULL_HANDLE};
  XrActionSet actionSet = XR_NULL_HANDLE;
  XrPath handPath[kHands] = {XR_NULL_PATH, XR_NULL_PATH};
  XrAction gripPose = XR_NULL_HANDLE, aimPose = XR_NULL_HANDLE, trigger = XR_NULL_HANDLE, grip = XR_NULL_HANDLE,
           primary = XR_NULL_HANDLE, secondary = XR_NULL_HANDLE, menu = XR_NULL_HANDLE, stick = XR_NULL_HANDLE,
           stickClick = XR_NULL_HANDLE, haptic = XR_NULL_HANDLE;
  // One entry per view of the stereo configuration. swapchains is built in the same order, so an
  // index into either is also the eye number passed to draw.
  std::vector<XrViewConfigurationView> viewConfigs;
  std::vector<Swapchain> swapchains;
  bool running = false;  // between xrBeginSession and xrEndSession
  // Written by renderFrame and read by update. Zero means no frame has been waited for yet, and
  // update then locates nothing.
  XrTime predicted = 0;  // display time of the last frame waited for
  XrTime lastPredicted = 0;

  // Children go before their parents: swapchains and spaces belong to the session, and the session
  // and action set belong to the instance. The actions need no calls of their own because
  // destroying the action set destroys them too.
  ~Impl() {
    for (Swapchain& s : swapchains)
      if (s.handle != XR_NULL_HANDLE) xrDestroySwapchain(s.handle);
    for (XrSpace s : {floor, view, gripSpace[0], gripSpace[1]})
      if (s != XR_NULL_HANDLE) xrDestroySpace(s);
    if (session != XR_NULL_HANDLE) xrDestroySession(session);
    if (actionSet != XR_NULL_HANDLE) xrDestroyActionSet(actionSet);
    if (instance != XR_NULL_HANDLE) xrDestroyInstance(instance);
  }

  // Paths are numbers interned per instance, so the instance must exist first. A string the
  // runtime rejects leaves XR_NULL_PATH.
  XrPath path(const std::string& s) const {
    XrPath p = XR_NULL_PATH;
    xrStringToPath(instance, s.c_str(), &p);
    return p;
  }

  // Always returns false, so callers can write the error and leave in one expression, as in
  // "XR_SUCCEEDED(r) || fail(...)".
  bool fail(const char* what, XrResult r, std::string& error) const {
    error = std::string(what) + " failed (" + resultText(instance, r) + ")";
    return false;
  }

  // Creates one action that serves both hands; readers later pick a hand through its subaction
  // path. actionSet and handPath must therefore be filled in before the first call, as
  // setUpActions does.
  bool makeAction(XrAction& out, const char* name, const char* label, XrActionType type, std::string& error) {
    auto info = xrStruct<XrActionCreateInfo>(XR_TYPE_ACTION_CREATE_INFO);
    // Copying at most size - 1 characters into a zeroed struct keeps the last byte zero, so a long
    // name is cut but still terminated.
    std::strncpy(info.actionName, name, XR_MAX_ACTION_NAME_SIZE - 1);
    std::strncpy(info.localizedActionName, label, XR_MAX_LOCALIZED_ACTION_NAME_SIZE - 1);
    info.actionType = type;
    info.countSubactionPaths = kHands;
    info.subactionPaths = handPath;
    const XrResult r = xrCreateAction(actionSet, &info, &out);
    return XR_SUCCEEDED(r) || fail("creating an XR action", r, error);
  }

  // Maps the names in the profile table to handles. The last return catches "haptic" and also any
  // name not listed above it, so a new action needs its own line here or its bindings would go to
  // the vibration output.
  XrAction byName(const std::string& name) const {
    if (name == "grip_pose") return gripPose;
    if (name == "aim_pose") return aimPose;
    if (name == "trigger") return trigger;
    if (name == "grip") return grip;
    if (name == "primary") return primary;
    if (name == "secondary") return secondary;
    if (name == "menu") return menu;
    if (name == "stick") return stick;
    if (name == "stick_click") return stickClick;
    return haptic;
  }

  // Needs only the instance, so it runs before a session exists. The suggestions must be made
  // before setUpSpaces attaches the action set, because the runtime refuses new ones after that.
  bool setUpActions(std::string& error) {
    auto setInfo = xrStruct<XrActionSetCreateInfo>(XR_TYPE_ACTION_SET_CREATE_INFO);
    std::strcpy(setInfo.actionSetName, "gameplay");
    std::strcpy(setInfo.localizedActionSetName, "Gameplay");
    XrResult r = xrCreateActionSet(instance, &setInfo, &actionSet);
    if (XR_FAILED(r)) return fail("creating the XR action set", r, error);
    // Must come before the makeAction calls, which hand this array to the runtime as the subaction
    // paths.
    for (int h = 0; h < kHands; ++h) handPath[h] = path(kHandPaths[h]);
    if (!makeAction(gripPose, "grip_pose", "Hand grip pose", XR_ACTION_TYPE_POSE_INPUT, error) ||
        !makeAction(aimPose, "aim_pose", "Hand aim pose", XR_ACTION_TYPE_POSE_INPUT, error) ||
        !makeAction(trigger, "trigger", "Trigger", XR_ACTION_TYPE_FLOAT_INPUT, error) ||
        !makeAction(grip, "grip", "Grip", XR_ACTION_TYPE_FLOAT_INPUT, error) ||
        !makeAction(primary, "primary", "Primary button", XR_ACTION_TYPE_BOOLEAN_INPUT, error) ||
        !makeAction(secondary, "secondary", "Secondary button", XR_ACTION_TYPE_BOOLEAN_INPUT, error) ||
        !makeAction(menu, "menu", "Menu button", XR_ACTION_TYPE_BOOLEAN_INPUT, error) ||
        !makeAction(stick, "stick", "Thumbstick", XR_ACTION_TYPE_VECTOR2F_INPUT, error) ||
        !makeAction(stickClick, "stick_click", "Thumbstick click", XR_ACTION_TYPE_BOOLEAN_INPUT, error) ||
        !makeAction(haptic, "haptic", "Haptic pulse", XR_ACTION_TYPE_VIBRATION_OUTPUT, error))
      return false;
    // A runtime without one of the profiles refuses its suggestion; the others still count.
    int accepted = 0;
    for (const Profile& p : profiles()) {
      // Expands each table row into full paths. A row with side -1 gives two entries, such as
      // /user/hand/left/input/trigger/value and its right-hand twin, while {"primary",
      // "input/x/click", 0} gives only the left one. A profile is accepted or refused as a whole,
      // so one path unknown to the runtime loses all of that profile's bindings.
      std::vector<XrActionSuggestedBinding> list;
      for (const Binding& b : p.bindings)
        for (int h = 0; h < kHands; ++h)
          if (b.side < 0 || b.side == h)
            list.push_back({byName(b.action), path(std::string(kHandPaths[h]) + "/" + b.component)});
      auto s = xrStruct<XrInteractionProfileSuggestedBinding>(XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING);
      s.interactionProfile = path(p.path);
      s.countSuggestedBindings = static_cast<uint32_t>(list.size());
      s.suggestedBindings = list.data();
      if (XR_SUCCEEDED(xrSuggestInteractionProfileBindings(instance, &s))) ++accepted;
    }
    if (accepted == 0) return error = "the XR runtime accepted none of the controller profiles", false;
    return true;
  }

  // Needs the session and the finished action set. It creates the floor, view and hand spaces,
  // then attaches the actions.
  bool setUpSpaces(std::string& error) {
    // The usual two-call pattern: the first call, with capacity 0, asks for the count, and the
    // second fills an array of that size.
    uint32_t n = 0;
    xrEnumerateReferenceSpaces(session, 0, &n, nullptr);
    std::vector<XrReferenceSpaceType> types(n);
    xrEnumerateReferenceSpaces(session, n, &n, types.data());
    const bool stage = std::find(types.begin(), types.end(), XR_REFERENCE_SPACE_TYPE_STAGE) != types.end();
    auto info = xrStruct<XrReferenceSpaceCreateInfo>(XR_TYPE_REFERENCE_SPACE_CREATE_INFO);
    info.referenceSpaceType = stage ? XR_REFERENCE_SPACE_TYPE_STAGE : XR_REFERENCE_SPACE_TYPE_LOCAL;
    // The struct starts zeroed, and an all-zero quaternion is not a rotation; w = 1 makes it the
    // identity. Without it the runtime would reject the pose.
    info.poseInReferenceSpace.orientation.w = 1.0f;
    // The offset places the new origin 1.7 m below the local one, so a head resting at the local
    // origin reads y = 1.7 in floor space. A stage space already has its origin on the floor and
    // needs no offset.
    if (!stage) info.poseInReferenceSpace.position.y = -kStandingHeight;  // local origin is at the head
    XrResult r = xrCreateReferenceSpace(session, &info, &floor);
    if (XR_FAILED(r)) return fail("creating the floor space", r, error);
    info.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    // Resets the pose, since info is reused and may still carry the downward offset meant for the
    // floor.
    info.poseInReferenceSpace = XrPosef{{0, 0, 0, 1}, {0, 0, 0}};
    r = xrCreateReferenceSpace(session, &info, &view);
    if (XR_FAILED(r)) return fail("creating the view space", r, error);
    // Both spaces come from the same grip pose action; the subaction path is what ties each one to
    // its hand.
    for (int h = 0; h < kHands; ++h) {
      auto a = xrStruct<XrActionSpaceCreateInfo>(XR_TYPE_ACTION_SPACE_CREATE_INFO);
      a.action = gripPose;
      a.subactionPath = handPath[h];
      a.poseInActionSpace.orientation.w = 1.0f;
      r = xrCreateActionSpace(session, &a, &gripSpace[h]);
      if (XR_FAILED(r)) return fail("creating a hand space", r, error);
    }
    // A session accepts an attachment only once, and afterwards the set can take no more actions
    // or suggested bindings. Without it, syncing the actions in update would fail.
    auto attach = xrStruct<XrSessionActionSetsAttachInfo>(XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO);
    attach.countActionSets = 1;
    attach.actionSets = &actionSet;
    r = xrAttachSessionActionSets(session, &attach);
    return XR_SUCCEEDED(r) || fail("attaching the XR actions", r, error);
  }

  // Creates one swapchain per view at the size the runtime recommends. It uses the session, so it
  // runs after the session is created.
  bool setUpSwapchains(std::string& error) {
    uint32_t n = 0;
    xrEnumerateViewConfigurationViews(instance, system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0, &n, nullptr);
    // The runtime requires the type tag on each output element, so the array is filled with tagged
    // structs rather than plain zeroed ones.
    viewConfigs.assign(n, xrStruct<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW));
    XrResult r = xrEnumerateViewConfigurationViews(instance, system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, n, &n,
                                                   viewConfigs.data());
    if (XR_FAILED(r) || n == 0) return fail("reading the stereo views", r, error);
    uint32_t fc = 0;
    xrEnumerateSwapchainFormats(session, 0, &fc, nullptr);
    std::vector<int64_t> formats(fc);
    xrEnumerateSwapchainFormats(session, fc, &fc, formats.data());
    // The list comes in the runtime's order of preference, so its first entry is the fallback. The
    // loop below overrides it with the first wanted format present: a runtime listing 0x8058
    // before 0x8C43 still gets 0x8C43, because the order of the wanted list decides.
    int64_t format = formats.empty() ? 0 : formats[0];
    for (int64_t want : {int64_t{0x8C43} /* GL_SRGB8_ALPHA8 */, int64_t{0x8058} /* GL_RGBA8 */})
      if (std::find(formats.begin(), formats.end(), want) != formats.end()) {
        format = want;
        break;
      }
    for (const XrViewConfigurationView& v : viewConfigs) {
      Swapchain s;
      auto info = xrStruct<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
      info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
      info.format = format;
      info.sampleCount = 1;
      info.width = v.recommendedImageRectWidth;
      info.height = v.recommendedImageRectHeight;
      info.faceCount = 1;
      info.arraySize = 1;
      info.mipCount = 1;
      r = xrCreateSwapchain(session, &info, &s.handle);
      if (XR_FAILED(r)) return fail("creating an eye swapchain", r, error);
      s.width = static_cast<int>(info.width);
      s.height = static_cast<int>(info.height);
      uint32_t ic = 0;
      xrEnumerateSwapchainImages(s.handle, 0, &ic, nullptr);
      // As with the view configurations, each element must carry its type tag before the runtime
      // fills it in.
      s.images.assign(ic, xrStruct<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR));
      xrEnumerateSwapchainImages(s.handle, ic, &ic, reinterpret_cast<XrSwapchainImageBaseHeader*>(s.images.data()));
      swapchains.push_back(std::move(s));
    }
    return true;
  }
};

// Looks only at files and environment variables and never calls OpenXR. reason is written only
// when the result is false.
bool openXRRuntimeDeclared(std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  // A non-empty override is decisive: if it names no regular file the function fails at once,
  // without trying the standard places. The error_code overloads keep file system errors from
  // throwing.
  const std::string given = env("XR_RUNTIME_JSON");
  if (!given.empty()) {
    if (fs::is_regular_file(given, ec)) return true;
    reason = "no OpenXR runtime: XR_RUNTIME_JSON names " + given + ", which is not a file";
    return false;
  }
  const fs::path tail = fs::path("openxr") / "1" / "active_runtime.json";
  std::vector<fs::path> places;
  if (!env("XDG_CONFIG_HOME").empty())
    places.push_back(fs::path(env("XDG_CONFIG_HOME")) / tail);
  else if (!env("HOME").empty())
    places.push_back(fs::path(env("HOME")) / ".config" / tail);
  std::string dirs = env("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = "/etc/xdg";
  // Splits the list at colons and skips empty parts. For "/a::/b" it adds /a (start 0, colon 2),
  // skips the empty part at 3, then adds /b, where find returns npos and min turns that into the
  // length 6. start becomes 7 and the loop ends. Allowing start == size handles a trailing colon
  // the same way.
  for (size_t start = 0; start <= dirs.size();) {
    const size_t colon = std::min(dirs.find(':', start), dirs.size());
    if (colon > start) places.push_back(fs::path(dirs.substr(start, colon - start)) / tail);
    start = colon + 1;
  }
  places.push_back(fs::path("/etc") / tail);
  for (const fs::path& p : places)
    if (fs::exists(p, ec)) return true;
  reason = "no OpenXR runtime is installed (install an OpenXR runtime for your headset and make it the active "
           "one, or set XR_RUNTIME_JSON to its manifest)";
  return false;
}

// The order of steps matters: instance, system, actions, graphics requirements, session, then
// spaces and swapchains. Every early return drops impl, whose destructor releases what has been
// made so far.
std::unique_ptr<OpenXRDevice> OpenXRDevice::create(const OpenXRGraphics& graphics, std::string& error) {
  if (!openXRRuntimeDeclared(error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  const char* extensions[] = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME};
  auto info = xrStruct<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
  std::strcpy(info.applicationInfo.applicationName, "Zov");
  info.applicationInfo.applicationVersion = 1;
  std::strcpy(info.applicationInfo.engineName, "Zov");
  info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
  info.enabledExtensionCount = 1;
  info.enabledExtensionNames = extensions;
  XrResult r = xrCreateInstance(&info, &impl->instance);
  // These results get a message on what to do about them; other failures fall through to the
  // general one with the result's code.
  if (r == XR_ERROR_RUNTIME_UNAVAILABLE || r == XR_ERROR_RUNTIME_FAILURE || r == XR_ERROR_INSTANCE_LOST) {
    error = "no OpenXR runtime is installed or active (install one and make it the active runtime, or set "
            "XR_RUNTIME_JSON to its manifest)";
    return nullptr;
  }
  if (r == XR_ERROR_EXTENSION_NOT_PRESENT) {
    error = "the OpenXR runtime cannot render with OpenGL (no XR_KHR_opengl_enable)";
    return nullptr;
  }
  if (XR_FAILED(r)) return impl->fail("creating the OpenXR instance", r, error), nullptr;

  auto sys = xrStruct<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
  sys.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  r = xrGetSystem(impl->instance, &sys, &impl->system);
  if (XR_FAILED(r)) {
    error = "the OpenXR runtime finds no headset (" + resultText(impl->instance, r) + "); connect and switch it on";
    return nullptr;
  }
  if (!impl->setUpActions(error)) return nullptr;

  // This is an extension function, so it is looked up at run time through the instance. The call
  // is compulsory even apart from the version check: the runtime refuses to create an OpenGL
  // session until its requirements have been asked for.
  PFN_xrGetOpenGLGraphicsRequirementsKHR requirements = nullptr;
  xrGetInstanceProcAddr(impl->instance, "xrGetOpenGLGraphicsRequirementsKHR",
                        reinterpret_cast<PFN_xrVoidFunction*>(&requirements));
  auto req = xrStruct<XrGraphicsRequirementsOpenGLKHR>(XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR);
  if (!requirements || XR_FAILED(requirements(impl->instance, impl->system, &req)))
    return error = "the OpenXR runtime gave no OpenGL requirements", nullptr;
  // XR_MAKE_VERSION puts the major number in the highest bits, then the minor, so plain integer
  // comparison orders versions correctly: 4.0.0 is refused, while 3.3.0 and 3.2.0 pass.
  if (req.minApiVersionSupported > XR_MAKE_VERSION(3, 3, 0))
    return error = "the OpenXR runtime needs a newer OpenGL than the viewer's 3.3", nullptr;

  auto binding = xrStruct<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
  binding.xDisplay = static_cast<Display*>(graphics.xDisplay);
  binding.visualid = graphics.visualId;
  binding.glxFBConfig = static_cast<GLXFBConfig>(graphics.glxFBConfig);
  binding.glxDrawable = graphics.glxDrawable;
  binding.glxContext = static_cast<GLXContext>(graphics.glxContext);
  auto s = xrStruct<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
  // The graphics binding reaches the runtime through the next chain, so it must stay alive until
  // xrCreateSession returns.
  s.next = &binding;
  s.systemId = impl->system;
  r = xrCreateSession(impl->instance, &s, &impl->session);
  if (XR_FAILED(r)) return impl->fail("creating the OpenXR session", r, error), nullptr;
  if (!impl->setUpSpaces(error) || !impl->setUpSwapchains(error)) return nullptr;
  return std::unique_ptr<OpenXRDevice>(new OpenXRDevice(std::move(impl)));
}

// Nothing is tracked before the first focused update, so both hands start disconnected and all
// poses invalid.
OpenXRDevice::OpenXRDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  for (XRControllerState& h : state_.hands) {
    h.connected = false;
    h.poseValid = false;
  }
  state_.headPoseValid = false;
}

// Defined here, where Impl is a complete type; the header only declares it, and unique_ptr needs
// the full definition to delete it.
OpenXRDevice::~OpenXRDevice() = default;

// The argument is ignored, since poses are taken at the runtime's own predicted time. Events come
// first so that the focus test below sees the current phase.
void OpenXRDevice::update(double) {
  Impl& m = *impl_;
  auto ev = xrStruct<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
  // Compares with XR_SUCCESS exactly, because an empty queue is reported by another non-error
  // code; testing with XR_SUCCEEDED would never end the loop.
  while (xrPollEvent(m.instance, &ev) == XR_SUCCESS) {
    if (ev.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
      const auto& e = reinterpret_cast<const XrEventDataSessionStateChanged&>(ev);
      switch (e.state) {
        case XR_SESSION_STATE_READY: {
          phase_ = XRSessionPhase::Ready;
          auto b = xrStruct<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
          b.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
          // The runtime allows a session to begin only in the ready state. If that fails, running
          // stays false and renderFrame does nothing.
          m.running = XR_SUCCEEDED(xrBeginSession(m.session, &b));
          break;
        }
        case XR_SESSION_STATE_SYNCHRONIZED: phase_ = XRSessionPhase::Synchronized; break;
        case XR_SESSION_STATE_VISIBLE: phase_ = XRSessionPhase::Visible; break;
        case XR_SESSION_STATE_FOCUSED: phase_ = XRSessionPhase::Focused; break;
        case XR_SESSION_STATE_STOPPING:
          phase_ = XRSessionPhase::Stopping;
          // A session may be ended only while it is stopping and only if it was begun. Clearing
          // running stops renderFrame from waiting for further frames.
          if (m.running) xrEndSession(m.session);
          m.running = false;
          break;
        case XR_SESSION_STATE_IDLE: phase_ = XRSessionPhase::Idle; break;
        case XR_SESSION_STATE_LOSS_PENDING: phase_ = XRSessionPhase::LossPending; break;
        case XR_SESSION_STATE_EXITING: phase_ = XRSessionPhase::Exiting; break;
        default: break;
      }
    } else if (ev.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) {
      phase_ = XRSessionPhase::LossPending;
    }
    // Polling overwrote the buffer, type tag included, and the tag must be restored before the
    // next poll.
    ev = xrStruct<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
  }

  // Input only while focused: an unfocused session's actions are inactive, and the game holds.
  if (phase_ != XRSessionPhase::Focused) {
    for (XRControllerState& h : state_.hands) h.poseValid = false;
    state_.headPoseValid = false;
    return;
  }
  // The null subaction path activates the set for both hands. Syncing takes a snapshot, and the
  // state reads below return values from it until the next sync.
  XrActiveActionSet active{m.actionSet, XR_NULL_PATH};
  auto sync = xrStruct<XrActionsSyncInfo>(XR_TYPE_ACTIONS_SYNC_INFO);
  sync.countActiveActionSets = 1;
  sync.activeActionSets = &active;
  if (XR_FAILED(xrSyncActions(m.session, &sync))) return;
  const XrTime at = m.predicted;

  auto head = xrStruct<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
  const XrSpaceLocationFlags valid = XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;
  // Both flag bits are needed, since a runtime may know the orientation but not the position. When
  // the pose is invalid, state_.head keeps its last value, so readers must check headPoseValid.
  state_.headPoseValid = at != 0 && XR_SUCCEEDED(xrLocateSpace(m.view, m.floor, at, &head)) &&
                         (head.locationFlags & valid) == valid;
  if (state_.headPoseValid) state_.head = toPose(head.pose);

  for (int h = 0; h < kHands; ++h) {
    XRControllerState& c = state_.hands[h];
    // Shared by all the reads for this hand: the subaction path stays fixed and only the action
    // changes, including inside the two lambdas, which capture it by reference.
    auto get = xrStruct<XrActionStateGetInfo>(XR_TYPE_ACTION_STATE_GET_INFO);
    get.subactionPath = m.handPath[h];
    get.action = m.gripPose;
    auto pose = xrStruct<XrActionStatePose>(XR_TYPE_ACTION_STATE_POSE);
    xrGetActionStatePose(m.session, &get, &pose);
    c.connected = pose.isActive == XR_TRUE;
    auto loc = xrStruct<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
    c.poseValid = c.connected && at != 0 && XR_SUCCEEDED(xrLocateSpace(m.gripSpace[h], m.floor, at, &loc)) &&
                  (loc.locationFlags & valid) == valid;
    if (c.poseValid) c.pose = toPose(loc.pose);
    // An action with no active binding reads as 0. The simple controller has no grip binding, for
    // example, so its grip stays at 0, while its select click gives a trigger of 0 or 1.
    auto readFloat = [&](XrAction a) {
      get.action = a;
      auto s = xrStruct<XrActionStateFloat>(XR_TYPE_ACTION_STATE_FLOAT);
      return XR_SUCCEEDED(xrGetActionStateFloat(m.session, &get, &s)) && s.isActive ? s.currentState : 0.0f;
    };
    auto readBool = [&](XrAction a) {
      get.action = a;
      auto s = xrStruct<XrActionStateBoolean>(XR_TYPE_ACTION_STATE_BOOLEAN);
      return XR_SUCCEEDED(xrGetActionStateBoolean(m.session, &get, &s)) && s.isActive && s.currentState;
    };
    c.trigger = std::clamp(readFloat(m.trigger), 0.0f, 1.0f);
    c.grip = std::clamp(readFloat(m.grip), 0.0f, 1.0f);
    c.primaryButton = readBool(m.primary);
    c.secondaryButton = readBool(m.secondary);
    c.menuButton = readBool(m.menu);
    c.thumbstickClick = readBool(m.stickClick);
    get.action = m.stick;
    auto v = xrStruct<XrActionStateVector2f>(XR_TYPE_ACTION_STATE_VECTOR2F);
    // An inactive stick is reset to the centre, so a controller that drops out does not leave its
    // last deflection behind.
    if (XR_SUCCEEDED(xrGetActionStateVector2f(m.session, &get, &v)) && v.isActive)
      c.thumbstick = {std::clamp(v.currentState.x, -1.0f, 1.0f), std::clamp(v.currentState.y, -1.0f, 1.0f)};
    else
      c.thumbstick = {};
  }
}

void OpenXRDevice::sendHapticImpulse(XRHand hand, float amplitude, float duration) {
  Impl& m = *impl_;
  // Written as !(x > 0) so that NaN is rejected along with zero and negative values.
  if (phase_ != XRSessionPhase::Focused || !(amplitude > 0.0f) || !(duration > 0.0f)) return;
  auto info = xrStruct<XrHapticActionInfo>(XR_TYPE_HAPTIC_ACTION_INFO);
  info.action = m.haptic;
  // The hand's numeric value indexes handPath, so the enumerators must be 0 for left and 1 for
  // right.
  info.subactionPath = m.handPath[static_cast<int>(hand)];
  auto v = xrStruct<XrHapticVibration>(XR_TYPE_HAPTIC_VIBRATION);
  v.amplitude = std::min(amplitude, 1.0f);
  // Capped at 10 s: 0.5 becomes 500,000,000 and 25 becomes 10,000,000,000, which fits the 64-bit
  // XrDuration.
  v.duration = static_cast<XrDuration>(std::min(duration, 10.0f) * 1e9);  // ns
  v.frequency = XR_FREQUENCY_UNSPECIFIED;
  xrApplyHapticFeedback(m.session, &info, reinterpret_cast<const XrHapticBaseHeader*>(&v));
}

// Frame calls must go in the order wait, begin, end. The wait blocks to pace the caller to the
// display, and once a frame has begun it is ended below even if nothing was drawn.
int OpenXRDevice::renderFrame(const std::function<void(int eye, const OpenXREye&)>& draw) {
  Impl& m = *impl_;
  if (!m.running) return 0;
  auto wait = xrStruct<XrFrameWaitInfo>(XR_TYPE_FRAME_WAIT_INFO);
  auto fs = xrStruct<XrFrameState>(XR_TYPE_FRAME_STATE);
  if (XR_FAILED(xrWaitFrame(m.session, &wait, &fs))) return 0;
  // Stored even when the runtime wants no drawing, so update keeps a current time for locating
  // poses.
  m.predicted = fs.predictedDisplayTime;
  auto begin = xrStruct<XrFrameBeginInfo>(XR_TYPE_FRAME_BEGIN_INFO);
  if (XR_FAILED(xrBeginFrame(m.session, &begin))) return 0;

  // views and layer are declared outside the drawing block because xrEndFrame reads them through
  // pointers at the end.
  std::vector<XrCompositionLayerProjectionView> views;
  auto layer = xrStruct<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
  int drawn = 0;
  if (fs.shouldRender) {
    auto li = xrStruct<XrViewLocateInfo>(XR_TYPE_VIEW_LOCATE_INFO);
    li.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    li.displayTime = fs.predictedDisplayTime;
    li.space = m.floor;
    auto vs = xrStruct<XrViewState>(XR_TYPE_VIEW_STATE);
    std::vector<XrView> xrViews(m.swapchains.size(), xrStruct<XrView>(XR_TYPE_VIEW));
    uint32_t n = 0;
    const XrSpaceLocationFlags valid = XR_VIEW_STATE_POSITION_VALID_BIT | XR_VIEW_STATE_ORIENTATION_VALID_BIT;
    // Drawing needs a valid position and orientation and exactly one located view per swapchain;
    // otherwise the frame is submitted without a layer.
    if (XR_SUCCEEDED(xrLocateViews(m.session, &li, &vs, static_cast<uint32_t>(xrViews.size()), &n, xrViews.data())) &&
        (vs.viewStateFlags & valid) == valid && n == m.swapchains.size()) {
      for (uint32_t i = 0; i < n; ++i) {
        Swapchain& sc = m.swapchains[i];
        uint32_t index = 0;
        auto acq = xrStruct<XrSwapchainImageAcquireInfo>(XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO);
        if (XR_FAILED(xrAcquireSwapchainImage(sc.handle, &acq, &index))) continue;
        auto w = xrStruct<XrSwapchainImageWaitInfo>(XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO);
        w.timeout = XR_INFINITE_DURATION;
        // An acquired image may still be in use by the compositor, and drawing may start only once
        // this wait is over.
        xrWaitSwapchainImage(sc.handle, &w);
        OpenXREye eye;
        eye.pose = toPose(xrViews[i].pose);
        eye.angleLeft = xrViews[i].fov.angleLeft;
        eye.angleRight = xrViews[i].fov.angleRight;
        eye.angleUp = xrViews[i].fov.angleUp;
        eye.angleDown = xrViews[i].fov.angleDown;
        eye.glTexture = index < sc.images.size() ? sc.images[index].image : 0;
        eye.width = sc.width;
        eye.height = sc.height;
        // Runs synchronously between wait and release, so the callback must finish its drawing
        // into the texture before returning and must not use it afterwards.
        draw(static_cast<int>(i), eye);
        auto rel = xrStruct<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);
        xrReleaseSwapchainImage(sc.handle, &rel);
        auto pv = xrStruct<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW);
        // Submits the runtime's own right-handed pose, not the mirrored one in eye. The compositor
        // corrects for head movement from this pose and field of view, so they must be the ones
        // the image was drawn with.
        pv.pose = xrViews[i].pose;
        pv.fov = xrViews[i].fov;
        pv.subImage.swapchain = sc.handle;
        pv.subImage.imageRect = {{0, 0}, {sc.width, sc.height}};
        views.push_back(pv);
        ++drawn;
      }
    }
  }
  const XrCompositionLayerBaseHeader* layers[1] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
  auto end = xrStruct<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
  end.displayTime = fs.predictedDisplayTime;
  end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  if (!views.empty()) {
    layer.space = m.floor;
    layer.viewCount = static_cast<uint32_t>(views.size());
    layer.views = views.data();
    end.layerCount = 1;
    end.layers = layers;
  }
  xrEndFrame(m.session, &end);
  return drawn;
}

// Only sends the request. phase_ changes later, when update receives the resulting events, so the
// caller must keep calling update until exitRequested is true.
void OpenXRDevice::requestExit() {
  if (impl_->session != XR_NULL_HANDLE) xrRequestExitSession(impl_->session);
}

// The runtime may change the profile during a session, for instance when another controller is
// picked up, so the result is a snapshot. It relies on the action set having been attached, which
// create has done.
std::string OpenXRDevice::interactionProfile(XRHand hand) const {
  const Impl& m = *impl_;
  auto s = xrStruct<XrInteractionProfileState>(XR_TYPE_INTERACTION_PROFILE_STATE);
  if (XR_FAILED(xrGetCurrentInteractionProfile(m.session, m.handPath[static_cast<int>(hand)], &s)) ||
      s.interactionProfile == XR_NULL_PATH)
    return {};
  char text[XR_MAX_PATH_LENGTH] = {};
  uint32_t n = 0;
  if (XR_FAILED(xrPathToString(m.instance, s.interactionProfile, sizeof text, &n, text))) return {};
  return text;
}

// The first view's size stands for both eyes here; renderFrame passes each eye its own width and
// height.
int OpenXRDevice::eyeWidth() const { return impl_->swapchains.empty() ? 0 : impl_->swapchains[0].width; }
int OpenXRDevice::eyeHeight() const { return impl_->swapchains.empty() ? 0 : impl_->swapchains[0].height; }

}  // namespace engine
