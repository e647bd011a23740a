#version 330 core
// Texture times tint; colours stay sRGB-encoded throughout.
in vec2 frag_uv;
in vec4 frag_color;
uniform sampler2D picture;
out vec4 out_color;
void main() {
  out_color = texture(picture, frag_uv) * frag_color;
}
