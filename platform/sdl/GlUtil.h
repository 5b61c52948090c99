// Small OpenGL helpers: shader programs and uniform look-ups, errors to the log.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/sdl/Gl.h"
#include <glm/glm.hpp>

namespace platform::gl {

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links; false (with the compiler's words in the log) on failure.
    bool Build(const std::string& label, const char* vertexSource, const char* fragmentSource);
    void Use() const { glUseProgram(id_); }
    GLuint id() const { return id_; }

    GLint Uniform(const char* name);
    void Set(const char* name, float v) { glUniform1f(Uniform(name), v); }
    void Set(const char* name, int v) { glUniform1i(Uniform(name), v); }
    void Set(const char* name, const glm::vec2& v) { glUniform2fv(Uniform(name), 1, &v.x); }
    void Set(const char* name, const glm::vec3& v) { glUniform3fv(Uniform(name), 1, &v.x); }
    void Set(const char* name, const glm::vec4& v) { glUniform4fv(Uniform(name), 1, &v.x); }
    void Set(const char* name, const glm::mat3& m) { glUniformMatrix3fv(Uniform(name), 1, GL_FALSE, &m[0][0]); }
    void Set(const char* name, const glm::mat4& m) { glUniformMatrix4fv(Uniform(name), 1, GL_FALSE, &m[0][0]); }

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace platform::gl
