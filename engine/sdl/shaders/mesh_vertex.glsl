#version 330 core
// Scene meshes: one instance per entity (its model matrix and joint palette), skinned meshes
// placed by their joints alone. Compiled with SKINNED defined for skinned meshes.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec3 normal;
layout(location = 4) in uvec4 joints;
layout(location = 5) in vec4 weights;
layout(location = 6) in vec4 model0;
layout(location = 7) in vec4 model1;
layout(location = 8) in vec4 model2;
layout(location = 9) in vec4 model3;
layout(location = 10) in ivec2 palette;  // first joint matrix, joint count

uniform mat4 clip_from_world;
uniform samplerBuffer joint_palette;  // four texels per matrix, one per column

out vec3 world_position;
out vec3 world_normal;
out vec2 frag_uv;
out vec4 frag_color;

mat4 joint(uint j) {
  if (int(j) >= palette.y) return mat4(1.0);
  int at = (palette.x + int(j)) * 4;
  return mat4(texelFetch(joint_palette, at), texelFetch(joint_palette, at + 1), texelFetch(joint_palette, at + 2),
              texelFetch(joint_palette, at + 3));
}

void main() {
#ifdef SKINNED
  mat4 model = weights.x * joint(joints.x) + weights.y * joint(joints.y) + weights.z * joint(joints.z) +
               weights.w * joint(joints.w);
#else
  mat4 model = mat4(model0, model1, model2, model3);
#endif
  vec4 world = model * vec4(position, 1.0);
  world_position = world.xyz;
  // The inverse transpose up to a scale (the cofactors): right for any scale, the length is
  // normalised in the fragment stage.
  mat3 m = mat3(model);
  mat3 cofactors = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  world_normal = sign(determinant(m)) * (cofactors * normal);
  frag_uv = uv;
  frag_color = color;
  gl_Position = clip_from_world * world;
}
