/*
 * Turns a pair of GLSL sources into a linked program and looks up its uniforms by name,
 * remembering each location. Both shaders go through one compile step that reports 0 on failure,
 * and a program replaces the current one only after it has linked. These calls need a current
 * OpenGL context, the destructor's included.
 */
#include "platform/sdl/GlUtil.h"

#include <vector>

#include "engine/Log.h"

namespace platform::gl {

namespace {

GLuint Compile(const std::string& label, GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        engine::Log::Error("Renderer: shader '" + label + "' does not compile: " + std::string(text.data()));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

bool Program::Build(const std::string& label, const char* vertexSource, const char* fragmentSource) {
    // Both shaders are compiled before either is checked, so one failed build logs the errors of
    // both.
    GLuint vs = Compile(label, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = Compile(label, GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL keeps an attached shader alive until its program is deleted, so these only give up our
    // handles.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        engine::Log::Error("Renderer: shader '" + label + "' does not link: " + std::string(text.data()));
        glDeleteProgram(program);
        return false;
    }
    // Reached only after a good link: a failed rebuild leaves the old program and its locations
    // usable. The locations belong to one program, so they are dropped with it.
    if (id_) glDeleteProgram(id_);
    id_ = program;
    uniforms_.clear();
    return true;
}

GLint Program::Uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    const GLint location = glGetUniformLocation(id_, name);
    uniforms_.emplace(name, location);
    return location;
}

}  // namespace platform::gl
