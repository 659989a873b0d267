#pragma once
// Private to this folder's .cpp files: builds a GL program from vertex and fragment source.
#include "engine/render/GL.h"

#include <string>

namespace engine {

// Compiles both stages and links them; 0 with error set to the driver's log on failure (the
// stages are freed either way).
GLuint linkShaderProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace engine
