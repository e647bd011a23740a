#version 330 core
// The copy of the finished frame into the shown picture, as the console's display copy does it:
// the new frame modulated by `colour`, blended by `alpha` over the picture shown the frame before,
// or that picture again while `hold` is set, and with `dither` stored into a 16-bit buffer.
//
// The view target holds sRGB-encoded bytes, so a sample already is the console's 8-bit value
// over 255: round(sample x 255) stands where the console encodes linear light to 8 bits, and
// d / 255 is written back, which the target stores as the byte d. The bytes on screen are the
// console's; only their representation differs.
//
//   hold >= 0.5                                 the shown picture, unchanged
//   alpha >= 128, colour 128, dither 0          the new frame, unchanged
//   otherwise, s the new frame and h the shown picture (8-bit values):
//     c = min(floor(s x colour / 128), 255)
//     d = clamp(floor((c - h) x alpha / 128) + h, 0, 255)
//     dither: d = floor(clamp(d + DIMX[y mod 4][x mod 4], 0, 255) / 8) x 8
// The dither comes after the blend, as the chip applies it after alpha blending with colour
// clamping on. Its framebuffer position counts y from the top of the target; gl_FragCoord counts
// from the bottom, hence `target_height`.
uniform sampler2D screen;
uniform sampler2D shown;
uniform int target_height;
layout(std140) uniform ScreenCopy {
  float alpha;
  float colour;
  float dither;
  float hold;
} copy;
out vec4 color;

// The dither matrix the game loads into the chip, row by row (y mod 4), x mod 4 across.
const float DIMX[16] = float[16](0.0, -4.0, 1.0, -3.0,
                                 -2.0, 2.0, -1.0, 3.0,
                                 1.0, -3.0, 0.0, -4.0,
                                 -1.0, 3.0, -2.0, 2.0);

void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  vec4 frame = texelFetch(screen, at, 0);
  vec4 last = texelFetch(shown, at, 0);
  if (copy.hold >= 0.5) {
    color = last;
    return;
  }
  if (copy.alpha >= 128.0 && copy.colour == 128.0 && copy.dither == 0.0) {
    color = frame;
    return;
  }
  vec3 s = roundEven(frame.rgb * 255.0);
  vec3 h = roundEven(last.rgb * 255.0);
  vec3 c = min(floor(s * copy.colour / 128.0), 255.0);
  vec3 d = clamp(floor((c - h) * copy.alpha / 128.0) + h, 0.0, 255.0);
  if (copy.dither != 0.0) {
    int x = at.x & 3;
    int y = (target_height - 1 - at.y) & 3;
    d = clamp(d + DIMX[y * 4 + x], 0.0, 255.0);
    d = floor(d / 8.0) * 8.0;
  }
  color = vec4(d / 255.0, frame.a);
}
