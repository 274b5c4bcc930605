// UI pipeline, vertex stage. Each instance is one quad drawn as a four-vertex
// strip: the instance's bounding box in painter coordinates, grown by its
// margin (anti-aliasing, half the stroke, 3 sigma of a shadow, the glow
// extent), then taken through its transform (row vectors), the DIP-to-pixel
// scale and the pixel-to-clip mapping of the root constants.
#version 450

layout(push_constant) uniform RootConstants {
  vec2 pixelToClipScale;  // 2 / width, 2 / height
  vec2 pixelToClipOffset; // -1, -1
  uint firstInstance;
  float dipScale;
} rc;

struct Instance {
  vec4 rect;   // x, y, width, height (line: both end points; triangle: p0, p1)
  vec4 clip;   // left, top, right, bottom in frame DIPs
  vec4 extra;
  uint color;  // 0xAARRGGBB
  uint kind;
  float param0;
  float param1;
  uint transformIndex;
  uint colorMatrixIndex;
  uint reserved0;
  uint reserved1;
};
struct Transform {
  vec4 linear;  // m11, m12, m21, m22
  vec4 offset;  // dx, dy, 0, 0
};

layout(std430, set = 0, binding = 0) readonly buffer Instances { Instance instances[]; };
layout(std430, set = 0, binding = 1) readonly buffer Transforms { Transform transforms[]; };

layout(location = 0) out vec4 vColor;
layout(location = 1) out vec2 vLocal;   // painter coordinates of the pixel
layout(location = 2) out vec2 vUv;      // texture coordinates (atlas and images)
layout(location = 3) flat out vec4 vRect;
layout(location = 4) flat out vec4 vExtra;
layout(location = 5) flat out vec4 vClip;
layout(location = 6) flat out vec4 vParams;  // kind, param0, param1, colour-matrix index
layout(location = 7) flat out vec2 vScales;  // painter units per pixel, DIP scale
layout(location = 8) flat out vec2 vPixelOrigin;  // the instance's top-left corner in device pixels

const uint kLine = 3u, kAtlas = 4u, kImage = 5u, kTriangle = 6u, kShadow = 9u, kGlow = 10u;

vec4 Unpack(uint c) {
  return vec4(float((c >> 16) & 255u), float((c >> 8) & 255u), float(c & 255u), float(c >> 24)) / 255.0;
}

void main() {
  Instance inst = instances[rc.firstInstance + uint(gl_InstanceIndex)];
  Transform xf = transforms[inst.transformIndex];
  float scale = rc.dipScale > 0.0 ? rc.dipScale : 1.0;
  float det = abs(xf.linear.x * xf.linear.w - xf.linear.y * xf.linear.z);
  float unitsPerPixel = 1.0 / max(sqrt(det) * scale, 1e-6);

  // The bounding box in painter coordinates.
  vec2 lo = inst.rect.xy;
  vec2 hi = inst.rect.xy + inst.rect.zw;
  if (inst.kind == kLine) {
    lo = min(inst.rect.xy, inst.rect.zw);
    hi = max(inst.rect.xy, inst.rect.zw);
  } else if (inst.kind == kTriangle) {
    lo = min(min(inst.rect.xy, inst.rect.zw), inst.extra.xy);
    hi = max(max(inst.rect.xy, inst.rect.zw), inst.extra.xy);
  }
  float margin = 0.0;
  if (inst.kind != kAtlas && inst.kind != kImage) margin = 2.0 * unitsPerPixel;
  if (inst.kind <= kLine) margin += 0.5 * inst.param1;
  if (inst.kind == kShadow) margin += 3.0 * max(inst.param1, 0.5 / scale) + 2.0 * unitsPerPixel;
  if (inst.kind == kGlow) margin += inst.param1;

  vec2 corner = vec2(float(gl_VertexIndex & 1), float((gl_VertexIndex >> 1) & 1));
  vec2 local = mix(lo - margin, hi + margin, corner);
  vec2 frame = vec2(local.x * xf.linear.x + local.y * xf.linear.z + xf.offset.x,
                    local.x * xf.linear.y + local.y * xf.linear.w + xf.offset.y);
  vec2 pixel = frame * scale;
  gl_Position = vec4(pixel * rc.pixelToClipScale + rc.pixelToClipOffset, 0.0, 1.0);

  vec2 origin = inst.rect.xy;
  vPixelOrigin = vec2(origin.x * xf.linear.x + origin.y * xf.linear.z + xf.offset.x,
                      origin.x * xf.linear.y + origin.y * xf.linear.w + xf.offset.y) * scale;

  vec2 size = max(hi - lo, vec2(1e-6));
  vUv = mix(inst.extra.xy, inst.extra.zw, (local - inst.rect.xy) / size);
  vColor = Unpack(inst.color);
  vLocal = local;
  vRect = inst.rect;
  vExtra = inst.extra;
  vClip = inst.clip;
  vParams = vec4(float(inst.kind), inst.param0, inst.param1, float(inst.colorMatrixIndex));
  vScales = vec2(unitsPerPixel, scale);
}
