#pragma once
// Private to this folder's .cpp files: the OpenGL 3.3 core entry points, taken straight from
// the system's GL library (it exports every core function, so no loader is needed).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
