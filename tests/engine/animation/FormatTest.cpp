/*
 * Checks the text formats of animation clips and animator controllers from both ends: generated
 * clips must survive writing and parsing, and bad input must be refused with a message that says
 * where the fault is. The tables pair a text with the expected start of its error, and controller
 * parsing also takes a resolver that turns clip names into clips. The asset loader is tested for
 * reuse of loaded controllers and for refused paths, then supplies a shipped controller text that
 * is damaged in a repeatable way.
 */
#include "content/HumanoidAssets.h"
#include "content/HumanoidClips.h"
#include "engine/animation/AnimationAssets.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

struct BadFile {
  const char* text;
  const char* error;  // expected start of the error
};

}  // namespace

TEST(ClipFormat, RoundTripsThroughText) {
  for (const ClipHandle& c : makeHumanoidClips()) {
    if (c->name != "Walk" && c->name != "PunchRight" && c->name != "GetUpFront") continue;  // one of each kind
    std::string error;
    const ClipHandle back = AnimationClip::parse(c->toJson(), error);
    // Must be fatal, because the next lines dereference the parsed clip.
    ASSERT_TRUE(back) << c->name << ": " << error;
    EXPECT_EQ(back->name, c->name);
    EXPECT_EQ(back->tracks.size(), c->tracks.size());
    HumanPose a, b;
    // Both clips are sampled at the same time and compared by the angle between rotations, so
    // small rounding in the written numbers is tolerated.
    c->sample(c->length * 0.37f, a);
    back->sample(c->length * 0.37f, b);
    for (int i = 0; i < kHumanBoneCount; ++i)
      EXPECT_LT(Quat::angle(a.rotation[static_cast<size_t>(i)], b.rotation[static_cast<size_t>(i)]), 0.01f);
  }
}

TEST(ClipFormat, RejectsBadFilesWithAClearError) {
  // Several rows break more than one rule, so they also fix the order of checks: the row with the
  // wrong format has no name either, yet the format is reported. In the track rows the clip length
  // is 1, so a key at 3 is outside and 0.5 followed by 0.2 decreases. The last row's 1e300 is a
  // valid positive JSON number but exceeds what a float can hold, about 3.4e38.
  const BadFile cases[] = {
      {"", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {R"({"format": "zov.animator", "version": 1})", "format: expected"},
      {R"({"format": "zov.clip", "version": 7, "name": "a", "length": 1})", "version: unsupported"},
      {R"({"format": "zov.clip", "version": 1, "length": 1})", "name: missing"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": -1})", "length: must be a positive"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": 1, "tracks": [{"bone": "Tail", "times": [0], "euler": [[0,0,0]]}]})",
       "tracks[0].bone: unknown humanoid bone"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": 1, "tracks": [{"bone": "Head", "times": [0, 0.5], "euler": [[0,0,0]]}]})",
       "tracks[0]: times and values differ"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": 1, "tracks": [{"bone": "Head", "times": [0.5, 0.2], "euler": [[0,0,0],[1,1,1]]}]})",
       "tracks[0]: times: must not decrease"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": 1, "tracks": [{"bone": "Head", "times": [0, 3], "euler": [[0,0,0],[1,1,1]]}]})",
       "tracks[0]: times: outside"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": 1, "tracks": [{"bone": "Head", "times": [0], "rotations": [[0,0,0,0]]}]})",
       "tracks[0].rotations: zero quaternion"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": 1, "tracks": [{"bone": "Head", "times": [0], "euler": [[0,"x",0]]}]})",
       "tracks[0].euler: must hold arrays of 3"},
      {R"({"format": "zov.clip", "version": 1, "name": "a", "length": 1e300})", "length: out of range"},
  };
  for (const BadFile& c : cases) {
    std::string error;
    EXPECT_FALSE(AnimationClip::parse(c.text, error)) << c.text;
    // rfind with position 0 can only match at the start, so this is a prefix test: the message may
    // go on with details after the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got \"" << error << "\" for " << c.text;
  }
  // One byte over the limit and nothing but spaces. The size has to be checked before the content,
  // or the message would be about the JSON instead.
  std::string huge(AnimationClip::kMaxFileBytes + 1, ' ');
  std::string error;
  EXPECT_FALSE(AnimationClip::parse(huge, error));
  EXPECT_EQ(error, "file too large");
}

TEST(ControllerFormat, RejectsBadFilesWithAClearError) {
  // Knows the single clip name "A" and returns null for others, which is how the parser learns
  // that a clip such as "Nope" is unknown. The clip needs no tracks, as nothing here plays it.
  auto resolve = [](std::string_view n) -> ClipHandle {
    if (n != "A") return nullptr;
    auto c = std::make_shared<AnimationClip>();
    c->name = "A";
    return c;
  };
  // Leaves the JSON object open on purpose. Each fragment in withParams adds the layers and the
  // closing brace, and can refer to F as a float or B as a bool.
  const std::string head = R"({"format": "zov.animator", "version": 1, "parameters": [{"name": "F", "type": "float"}, {"name": "B", "type": "bool"}], )";
  // These are whole documents. The rows with a bad parameter also have an empty layer list, so
  // they show that parameters are checked before layers. Indices in the messages count from 0: the
  // second state named "S" is reported as states[1].
  const BadFile cases[] = {
      {R"({"format": "zov.animator", "version": 1})", "layers: missing"},
      {R"({"format": "zov.animator", "version": 1, "layers": []})", "layers: must not be empty"},
      {R"({"format": "zov.animator", "version": 1, "parameters": [{"name": "F", "type": "int"}], "layers": []})",
       "parameters[0].type: must be float"},
      {R"({"format": "zov.animator", "version": 1, "parameters": [{"name": "F", "type": "float"}, {"name": "F", "type": "bool"}], "layers": []})",
       "parameters[1].name: repeats"},
      {R"({"format": "zov.animator", "version": 1, "layers": [{"name": "L", "states": [{"name": "S", "clip": "Nope"}]}]})",
       "layers[0].states[0].clip: unknown clip \"Nope\""},
      {R"({"format": "zov.animator", "version": 1, "layers": [{"name": "L", "states": [{"name": "S", "clip": "A"}, {"name": "S"}]}]})",
       "layers[0].states[1].name: repeats"},
      {R"({"format": "zov.animator", "version": 1, "layers": [{"name": "L", "default": "X", "states": [{"name": "S"}]}]})",
       "layers[0].default: unknown state"},
      {R"({"format": "zov.animator", "version": 1, "layers": [{"name": "L", "states": [{"name": "S", "blend1d": {"parameter": "Q", "children": []}}]}]})",
       "layers[0].states[0].blend1d.parameter: unknown parameter"},
  };
  for (const BadFile& c : cases) {
    std::string error;
    EXPECT_FALSE(AnimatorController::parse(c.text, resolve, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got \"" << error << "\" for " << c.text;
  }
  // Each fragment meets the other rules so that the intended one is hit. The row with duration -1,
  // for example, has an exit time, otherwise it would be refused for having neither a condition
  // nor an exit time.
  const BadFile withParams[] = {
      {R"("layers": [{"name": "L", "states": [{"name": "S", "blend1d": {"parameter": "B", "children": [{"clip": "A", "threshold": 0}]}}]}]})",
       "layers[0].states[0].blend1d.parameter: blend parameter must be a float"},
      {R"("layers": [{"name": "L", "states": [{"name": "S", "blend2d": {"x": "F", "y": "F", "children": [{"clip": "A", "position": [0, 0]}, {"clip": "A", "position": [0, 0]}]}}]}]})",
       "layers[0].states[0].blend2d.children[1].position: repeats"},
      {R"("layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"from": "S", "to": "S"}]}]})",
       "layers[0].transitions[0]: needs a condition or an exit time"},
      {R"("layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"from": "S", "to": "T", "exitTime": 1}]}]})",
       "layers[0].transitions[0].to: unknown state"},
      {R"("layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"from": "*", "to": "S", "conditions": [{"parameter": "F", "mode": "true"}]}]}]})",
       "layers[0].transitions[0].conditions[0].mode: \"true\" needs a bool"},
      {R"("layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"from": "*", "to": "S", "conditions": [{"parameter": "B", "mode": "greater", "threshold": 1}]}]}]})",
       "layers[0].transitions[0].conditions[0].mode: \"greater\" needs a float"},
      {R"("layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"from": "*", "to": "S", "duration": -1, "exitTime": 1}]}]})",
       "layers[0].transitions[0].duration: must not be negative"},
      {R"("layers": [{"name": "L", "mask": ["Tail"], "states": [{"name": "S"}]}]})", "layers[0].mask: holds an unknown"},
  };
  for (const BadFile& c : withParams) {
    std::string error;
    // The full text is kept in a variable so a failure prints the joined document, not just the
    // fragment.
    const std::string text = head + c.text;
    EXPECT_FALSE(AnimatorController::parse(text, resolve, error)) << text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got \"" << error << "\" for " << text;
  }
}

TEST(AnimationAssets, LoadsTheShippedControllersAndRefusesUnsafePaths) {
  AnimationAssets assets;
  registerHumanoidAssets(assets);
  const ControllerHandle h = assets.controller(kHumanoidController);
  // Fatal, since the handle is dereferenced below. The loader's last error explains the failure.
  ASSERT_TRUE(h) << assets.lastError();
  EXPECT_EQ(h->layers.size(), 3u);
  // parameterIndex gives a negative number for a name it does not find, so 0 or more means the
  // parameter exists.
  EXPECT_GE(h->parameterIndex("DirX"), 0);
  EXPECT_GE(h->parameterIndex("Boxing"), 0);
  ASSERT_TRUE(assets.controller(kHandController)) << assets.lastError();
  EXPECT_EQ(assets.controller(kHumanoidController), h);  // cached

  // The first four are refused for the path itself: a parent folder, an absolute path, a space and
  // a backslash. The last is well formed and fails only because no such file exists. It must stay
  // last, because the check after the loop reads the error it leaves behind.
  const char* bad[] = {"../secret.json", "/etc/passwd.json", "animation/a b.json", "animation\\x.json", "missing.json"};
  for (const char* p : bad) {
    EXPECT_FALSE(assets.controller(p)) << p;
    EXPECT_FALSE(assets.lastError().empty());
  }
  EXPECT_NE(assets.lastError().find("File not found."), std::string::npos);
}

TEST(ControllerFormat, DamagedFilesNeverCrashTheReaders) {
  AnimationAssets assets;
  registerHumanoidAssets(assets);
  std::string text, error;
  // Reads the raw text without parsing it, so the loop can damage a copy in each round.
  ASSERT_TRUE(assets.readContentFile(kHumanoidController, AnimatorController::kMaxFileBytes, text, error)) << error;
  auto resolve = [&](std::string_view n) { return assets.clip(n); };
  std::string clipText;  // a short clip keeps the loop quick
  for (const ClipHandle& c : makeHumanoidClips())
    if (c->name == "GripClosed") clipText = c->toJson();
  // An empty text would make the modulo by its size below a division by zero.
  ASSERT_FALSE(clipText.empty());
  // A fixed seed with wrapping 32-bit arithmetic gives the same damage on every run, so a failing
  // round can be repeated.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    std::string c = text, k = clipText;
    if (i % 2 == 0) {  // truncated
      // The remainder is always below the size, so at least one byte is cut, and the result may be
      // empty.
      c.resize(next() % c.size());
      k.resize(next() % k.size());
    } else {  // a few bytes replaced by structural characters
      // The characters are ones that carry meaning in JSON, which makes broken nesting and numbers
      // likelier than random bytes would. The size minus 1 below keeps the terminating zero out of
      // the choice.
      const char bytes[] = "{}[]\":,0-e9tfn ";
      for (int m = 0; m < 3; ++m) {
        c[next() % c.size()] = bytes[next() % (sizeof(bytes) - 1)];
        k[next() % k.size()] = bytes[next() % (sizeof(bytes) - 1)];
      }
    }
    std::string e1, e2;
    // Acceptance is allowed, since a replaced byte may leave the text valid. What is required is
    // that a refusal comes with a message.
    if (!AnimatorController::parse(c, resolve, e1)) {
      ++refused;
      EXPECT_FALSE(e1.empty());
    }
    if (!AnimationClip::parse(k, e2)) {
      EXPECT_FALSE(e2.empty());
    }
  }
  // Only 150 of the 300 rounds truncate, so passing needs at least one refusal among the rounds
  // that replace bytes.
  EXPECT_GT(refused, 150);
}
