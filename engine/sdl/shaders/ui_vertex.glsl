#version 330 core
// UI quads: positions in window pixels (origin top left), turned into clip space here.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform vec2 target_size;
out vec2 frag_uv;
out vec4 frag_color;
void main() {
  vec2 ndc = position / target_size * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
  frag_uv = uv;
  frag_color = color;
}
