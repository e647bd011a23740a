#version 330 core
// Up to four flat layers over the 3-D picture, each blended as the console's graphics chip
// blends a full-screen quad, on the frame's 8-bit colour values in order.
//
// The view target holds sRGB-encoded bytes, so a sample already is the console's 8-bit value
// over 255: d = round(sample x 255) stands where the console encodes linear light to 8 bits, and
// d / 255 is written back, which the target stores as the byte d. The bytes on screen are the
// console's; only their representation differs.
//
// Per layer k, with As = floor((alpha + 1) / 2) on the chip's 0..128 scale:
//   blend 1  d = floor((Cs - d) x As / 128) + d
//   blend 2  d = floor(Cs x As / 128) + d
//   blend 3  d = d - Cs
//   other    d unchanged
// and d is clamped to 0..255 after every layer. Floor goes toward minus infinity, as the chip's
// arithmetic shift right by 7 does for a negative difference.
uniform sampler2D screen;
layout(std140) uniform ScreenLayers {
  vec4 colour[4];
  vec4 blend;
} layers;
out vec4 color;

void main() {
  vec4 sampled = texelFetch(screen, ivec2(gl_FragCoord.xy), 0);
  vec3 d = roundEven(sampled.rgb * 255.0);
  for (int k = 0; k < 4; ++k) {
    float mode = trunc(layers.blend[k]);
    vec3 cs = layers.colour[k].rgb;
    float as = floor((layers.colour[k].a + 1.0) / 2.0);
    if (mode == 1.0) {
      d = floor((cs - d) * as / 128.0) + d;
    } else if (mode == 2.0) {
      d = floor(cs * as / 128.0) + d;
    } else if (mode == 3.0) {
      d = d - cs;
    }
    d = clamp(d, 0.0, 255.0);
  }
  color = vec4(d / 255.0, sampled.a);
}
