/*
 * Compiles and links the UI shader, records the vertex layout and uploads one texture, all in the
 * constructor, then leaves the handles public for the caller to draw with. Construction and
 * destruction both call GL directly, so a context must be current for each. The two buffers get
 * names but no storage here: the caller sizes and fills them before drawing.
 */
#pragma once
// The GL objects a hand-written UI draw sets up, for the baselines of the renderer and UI benchmarks:
// the default UI shader's program and uniforms, a vertex array over UIVertex buffers, and a texture.
#include <GLES3/gl3.h>

#include <cstddef>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/render/Shader.h"

namespace korva::bench {

struct HandWrittenUiDraw {
  GLuint prog = 0, vao = 0, vbo = 0, ibo = 0, texture = 0;
  // -1 is also what GL returns for a uniform the linked program doesn't use, and setting location
  // -1 is silently ignored.
  GLint mvp = -1, clip = -1, tint = -1, tex = -1;

  // Builds everything with an RGBA8 texture of the pixels; the vertex array and buffers stay bound.
  HandWrittenUiDraw(int width, int height, const void* pixels) {
    const ShaderSource& src = Shader::defaultUI()->source();
    prog = glCreateProgram();
    glAttachShader(prog, compile(GL_VERTEX_SHADER, src.vertex));
    glAttachShader(prog, compile(GL_FRAGMENT_SHADER, src.fragment));
    // Attribute locations take effect at link time, so they are bound before glLinkProgram; they
    // must match the indices 0 to 3 enabled below.
    glBindAttribLocation(prog, 0, "a_position");
    glBindAttribLocation(prog, 1, "a_color");
    glBindAttribLocation(prog, 2, "a_uv0");
    glBindAttribLocation(prog, 3, "a_uv1");
    glLinkProgram(prog);
    mvp = glGetUniformLocation(prog, "u_MVP");
    clip = glGetUniformLocation(prog, "u_ClipEnabled");
    tint = glGetUniformLocation(prog, "_Color");
    tex = glGetUniformLocation(prog, "_MainTex");
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array records the index buffer binding, so it has to be bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    const GLsizei stride = sizeof(UIVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    // Normalised: each colour byte reaches the shader as 0 to 1, so 255 becomes 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UIVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, uv0)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, uv1)));
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Only level 0 is uploaded; the default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  ~HandWrittenUiDraw() {
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
  }
  // A copy would delete the same GL names a second time.
  HandWrittenUiDraw(const HandWrittenUiDraw&) = delete;
  HandWrittenUiDraw& operator=(const HandWrittenUiDraw&) = delete;

  static GLuint compile(GLenum stage, const std::string& src) {
    GLuint s = glCreateShader(stage);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
  }
};

}  // namespace korva::bench
