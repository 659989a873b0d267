/*
 * Adds up frame time and asks for one scene when the delay has passed.
 */
#include "game/flow/SceneLoader.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"

void SceneLoader::visit(engine::FieldVisitor& v) {
  v.field("index", index);
  v.field("timeUntilLoad", timeUntilLoad);
  v.state("counter", counter);
  v.state("done", done);
}

void SceneLoader::onUpdate() {
  if (counter > timeUntilLoad && !done) {
    if (engine::SceneManager* scenes = engine::SceneManager::get(world())) scenes->loadScene(index);
    done = true;
  }
  // Added after the test, so with timeUntilLoad 0 the load waits for the second frame.
  counter += world().time().deltaTime();
}
