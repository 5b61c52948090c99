// The GL the window draws with: OpenGL 3.3 core through libepoxy on the desktop, WebGL 2 (OpenGL
// ES 3.0) in the browser. Every shader starts with QL_GLSL_VERSION, so one source serves both.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define QL_GLSL_VERSION "#version 300 es\nprecision highp float;\nprecision highp int;\n"
// ES has no blue-first pixel transfers; the kept frame is stored red-first there.
#define QL_GL_FRAME_FORMAT GL_RGBA
// ES has no texture swizzle: one-channel textures go up as white with the channel in alpha.
#define QL_GL_HAS_SWIZZLE 0
#else
#include <epoxy/gl.h>
#define QL_GLSL_VERSION "#version 330 core\n"
#define QL_GL_FRAME_FORMAT GL_BGRA
#define QL_GL_HAS_SWIZZLE 1
#endif
