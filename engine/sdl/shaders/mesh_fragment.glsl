#version 330 core
// The standard material: linear light in, sRGB-encoded values out, clamped, no tone mapping.
// Compiled with LIT defined for lit materials on meshes with normals (the software rasteriser
// pays for code a uniform switch skips, so unlit surfaces get a program without it).
in vec3 world_position;
in vec3 world_normal;
in vec2 frag_uv;
in vec4 frag_color;

uniform vec4 base_color;  // linear
uniform bool has_texture;
uniform sampler2D base_texture;  // an sRGB texture: samples are linear
uniform int alpha_mode;          // 0 opaque, 1 mask, 2 blend, 3 additive
uniform float alpha_cutoff;
uniform bool double_sided;
uniform float roughness;  // perceptual
uniform float metallic;
uniform float reflectance;
uniform vec3 eye;
uniform vec3 ambient;  // linear colour times brightness
uniform int light_count;
uniform vec3 light_direction[8];  // the way each light travels
uniform vec3 light_color[8];      // linear colour times illuminance
uniform float exposure;

out vec4 out_color;

const float PI = 3.14159265358979;

vec3 encode(vec3 c) {
  vec3 low = c * 12.92;
  vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
  return mix(high, low, lessThanEqual(c, vec3(0.0031308)));
}

#ifdef LIT
// Microfacet distribution (GGX), visibility (height-correlated Smith) and Fresnel (Schlick).
float distribution(float n_h, float a) {
  float a2 = a * a;
  float d = n_h * n_h * (a2 - 1.0) + 1.0;
  return a2 / (PI * d * d);
}
float visibility(float n_v, float n_l, float a) {
  float a2 = a * a;
  float v = n_l * sqrt(n_v * n_v * (1.0 - a2) + a2);
  float l = n_v * sqrt(n_l * n_l * (1.0 - a2) + a2);
  return 0.5 / max(v + l, 1e-5);
}
vec3 fresnel(vec3 f0, float v_h) { return f0 + (vec3(1.0) - f0) * pow(1.0 - v_h, 5.0); }

vec3 shade(vec3 albedo) {
  vec3 n = normalize(world_normal);
  if (double_sided && !gl_FrontFacing) n = -n;
  vec3 v = normalize(eye - world_position);
  float a = max(roughness * roughness, 0.002);
  vec3 diffuse = albedo * (1.0 - metallic);
  vec3 f0 = mix(vec3(0.16 * reflectance * reflectance), albedo, metallic);
  float n_v = max(dot(n, v), 1e-4);
  vec3 radiance = diffuse * ambient / PI;
  for (int i = 0; i < light_count; ++i) {
    vec3 l = -light_direction[i];
    float n_l = max(dot(n, l), 0.0);
    if (n_l <= 0.0) continue;
    vec3 h = normalize(l + v);
    vec3 specular = distribution(max(dot(n, h), 0.0), a) * visibility(n_v, n_l, a) * fresnel(f0, max(dot(v, h), 0.0));
    radiance += (diffuse / PI + specular) * light_color[i] * n_l;
  }
  return radiance * exposure;
}
#endif

void main() {
  vec4 color = base_color * frag_color;
  if (has_texture) color *= texture(base_texture, frag_uv);
  if (alpha_mode == 1) {
    if (color.a < alpha_cutoff) discard;
    color.a = 1.0;
  } else if (alpha_mode == 0) {
    color.a = 1.0;
  }
#ifdef LIT
  vec3 rgb = shade(color.rgb);
#else
  vec3 rgb = color.rgb;
#endif
  out_color = vec4(encode(clamp(rgb, 0.0, 1.0)), clamp(color.a, 0.0, 1.0));
}
