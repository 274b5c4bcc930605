// UI pipeline, pixel stage: one branch per shader kind, each matching how the
// painter's own back end draws that primitive. Writes straight alpha for the
// source-alpha blend; pixels outside the instance's clip are discarded.
#version 450

layout(set = 0, binding = 2) uniform texture2D glyphAtlas;   // R8 coverage
layout(set = 0, binding = 3) uniform texture2D drawTexture;  // premultiplied BGRA, or halfSize floats
struct ColorMatrix {
  vec4 rows[5];  // input red, green, blue, alpha, then the offset
};
layout(std430, set = 0, binding = 4) readonly buffer ColorMatrices { ColorMatrix matrices[]; };
layout(set = 0, binding = 16) uniform sampler linearClamp;

layout(location = 0) in vec4 vColor;
layout(location = 1) in vec2 vLocal;
layout(location = 2) in vec2 vUv;
layout(location = 3) flat in vec4 vRect;
layout(location = 4) flat in vec4 vExtra;
layout(location = 5) flat in vec4 vClip;
layout(location = 6) flat in vec4 vParams;
layout(location = 7) flat in vec2 vScales;
layout(location = 8) flat in vec2 vPixelOrigin;
layout(location = 0) out vec4 target;

// Coverage of a pixel whose centre lies `d` painter units outside a shape
// edge (negative inside), for `aa` painter units per pixel.
float Cover(float d, float aa) { return clamp(0.5 - d / aa, 0.0, 1.0); }

float Box(vec2 p, vec2 centre, vec2 halfSize) {
  vec2 q = abs(p - centre) - halfSize;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
}

float RoundBox(vec2 p, vec2 centre, vec2 halfSize, float radius) {
  float r = clamp(radius, 0.0, min(halfSize.x, halfSize.y));
  vec2 q = abs(p - centre) - halfSize + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float SrgbToLinear(float v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }
float LinearToSrgb(float v) {
  v = clamp(v, 0.0, 1.0);
  return v <= 0.0031308 ? v * 12.92 : 1.055 * pow(v, 1.0 / 2.4) - 0.055;
}
vec3 Decode(vec3 c) { return vec3(SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b)); }
vec3 Encode(vec3 c) { return vec3(LinearToSrgb(c.r), LinearToSrgb(c.g), LinearToSrgb(c.b)); }

// The gradient's colour at t, straight and encoded: premultiplied linear
// values interpolated, then divided and encoded back.
vec4 GradientStop(vec4 from, vec4 to, float t) {
  float alpha = mix(from.a, to.a, t);
  vec3 a = Decode(from.rgb), b = Decode(to.rgb);
  vec3 rgb = alpha > 0.0 ? mix(a * from.a, b * to.a, t) / alpha : mix(a, b, t);
  return vec4(Encode(rgb), alpha);
}

// Abramowitz and Stegun 7.1.26.
float Erf(float t) {
  float u = abs(t);
  float v = 1.0 / (1.0 + 0.3275911 * u);
  float poly = ((((1.0614054 * v - 1.4531521) * v + 1.4214138) * v - 0.28449672) * v + 0.2548296) * v;
  float e = 1.0 - poly * exp(-u * u);
  return t < 0.0 ? -e : e;
}

// Whether the pattern cell's pixel (x, y) is lit.
bool PatternLit(int pattern, int x, int y) {
  const int row4[8] = int[8](2, 6, 1, 4, 7, 3, 5, 0);
  const int row5[8] = int[8](5, 0, 4, 7, 2, 6, 3, 1);
  switch (pattern) {
    case 0: return ((x + y) & 1) == 0;
    case 1: return (x & 1) == 0 && (y & 1) == 0;
    case 2: return (x & 1) == 1 || (y & 1) == 1;
    case 3: return (y & 1) == 0;
    case 4: return x == row4[y];
    case 5: return x == row5[y];
    default: return false;
  }
}

// Signed distance of p from the line a->b, negative on the side of `inside`.
float EdgeDistance(vec2 p, vec2 a, vec2 b, vec2 inside) {
  vec2 dir = b - a;
  float len = length(dir);
  if (len <= 0.0) return -1e9;
  vec2 normal = vec2(dir.y, -dir.x) / len;
  float d = dot(p - a, normal);
  return dot(inside - a, normal) > 0.0 ? -d : d;
}

void main() {
  vec2 frame = gl_FragCoord.xy / vScales.y;
  if (frame.x < vClip.x || frame.y < vClip.y || frame.x >= vClip.z || frame.y >= vClip.w) discard;

  int kind = int(vParams.x + 0.5);
  float param0 = vParams.y;
  float param1 = vParams.z;
  float aa = vScales.x;
  vec2 p = vLocal;
  vec2 centre = vRect.xy + 0.5 * vRect.zw;
  vec2 halfSize = 0.5 * vRect.zw;
  vec4 color = vColor;
  float coverage = 1.0;

  if (kind == 0) {  // rectangle: fill, or a stroke centred on the edge with mitred corners
    if (param1 > 0.0) {
      float outer = Box(p, centre, halfSize + 0.5 * param1);
      float inner = Box(p, centre, max(halfSize - 0.5 * param1, vec2(0.0)));
      float inside = halfSize.x > 0.5 * param1 && halfSize.y > 0.5 * param1 ? -inner : -1e9;
      coverage = Cover(max(outer, inside), aa);
    } else {
      coverage = Cover(Box(p, centre, halfSize), aa);
    }
  } else if (kind == 1) {  // rounded rectangle
    float d = RoundBox(p, centre, halfSize, param0);
    coverage = Cover(param1 > 0.0 ? abs(d) - 0.5 * param1 : d, aa);
  } else if (kind == 2) {  // circle: the radius is half the rectangle's side
    float d = length(p - centre) - halfSize.x;
    coverage = Cover(param1 > 0.0 ? abs(d) - 0.5 * param1 : d, aa);
  } else if (kind == 3) {  // line with flat caps
    vec2 a = vRect.xy, b = vRect.zw;
    vec2 axis = b - a;
    float len = length(axis);
    if (len <= 0.0) discard;
    axis /= len;
    vec2 q = vec2(dot(p - a, axis), dot(p - a, vec2(-axis.y, axis.x)));
    coverage = Cover(Box(q, vec2(0.5 * len, 0.0), vec2(0.5 * len, 0.5 * param1)), aa);
  } else if (kind == 4) {  // atlas coverage
    if (param1 > 0.5) {
      // Texel for pixel: the quad's corner lies on a whole device pixel, and
      // each pixel reads its own coverage texel unfiltered, as the 2-D path
      // draws it.
      ivec2 side = textureSize(sampler2D(glyphAtlas, linearClamp), 0);
      ivec2 texel = ivec2(round(vExtra.xy * vec2(side))) + ivec2(floor(gl_FragCoord.xy)) - ivec2(round(vPixelOrigin));
      coverage = texelFetch(sampler2D(glyphAtlas, linearClamp), texel, 0).r;
    } else {
      coverage = texture(sampler2D(glyphAtlas, linearClamp), vUv).r;
    }
  } else if (kind == 5) {  // image: straight colours through the matrix in linear light
    vec4 texel = texture(sampler2D(drawTexture, linearClamp), vUv);
    bool extended = mod(floor(param1), 2.0) >= 1.0;
    vec4 straight;
    if (extended) {
      straight = vec4(texel.rgb, 1.0);
    } else {
      straight = texel.a > 0.0 ? vec4(Decode(texel.rgb / texel.a), texel.a) : vec4(0.0);
    }
    ColorMatrix m = matrices[uint(vParams.w + 0.5)];
    vec4 mapped = straight.r * m.rows[0] + straight.g * m.rows[1] + straight.b * m.rows[2] +
                  straight.a * m.rows[3] + m.rows[4];
    mapped = clamp(mapped, 0.0, 1.0);
    color = vec4(Encode(mapped.rgb), mapped.a * vColor.a);
  } else if (kind == 6) {  // triangle: anti-aliased only on the outline edges of the mask
    vec2 p0 = vRect.xy, p1 = vRect.zw, p2 = vExtra.xy;
    uint mask = uint(vExtra.z + 0.5);
    float d[3] = float[3](EdgeDistance(p, p1, p2, p0), EdgeDistance(p, p2, p0, p1), EdgeDistance(p, p0, p1, p2));
    for (int i = 0; i < 3; ++i) {
      if ((mask & (1u << i)) != 0u) {
        coverage = min(coverage, Cover(d[i], aa));
      } else if (d[i] > 0.0) {
        coverage = 0.0;
      }
    }
  } else if (kind == 7) {  // pattern: the 8 x 8 cell anchored at the painter origin
    float cell = param0 > 0.0 ? max(param0, 1.0) : 1.0;
    ivec2 at = ivec2(floor(p / cell)) & 7;
    if (!PatternLit(int(param1 + 0.5), at.x, at.y)) discard;
    coverage = Cover(Box(p, centre, halfSize), aa);
  } else if (kind == 8) {  // rounded gradient in linear light, as 16 encoded steps like the painter's stops
    float t = param1 >= 0.5 ? (p.x - vRect.x) / max(vRect.z, 1e-6) : (p.y - vRect.y) / max(vRect.w, 1e-6);
    t = clamp(t, 0.0, 1.0);
    float step = min(floor(t * 16.0), 15.0);
    vec4 lo = GradientStop(vColor, vExtra, step / 16.0);
    vec4 hi = GradientStop(vColor, vExtra, (step + 1.0) / 16.0);
    color = mix(lo, hi, t * 16.0 - step);
    coverage = Cover(RoundBox(p, centre, halfSize, param0), aa);
  } else if (kind == 9) {  // shadow: erf falloff around a 2.6-norm rounded box, in device pixels
    float s = vScales.y;
    float sigma = max(s * param1, 0.5);
    vec2 e0 = vec2(round(s * vRect.x), round(s * vRect.y));
    vec2 e1 = vec2(round(s * (vRect.x + vRect.z)), round(s * (vRect.y + vRect.w)));
    vec2 c = 0.5 * (e0 + e1);
    vec2 h = max(0.5 * (e1 - e0), vec2(0.5));
    float k = clamp(s * param0, 0.0, min(h.x, h.y));
    vec2 q = abs(s * p - c) - h + k;
    vec2 a = max(q, 0.0);
    float sum = pow(a.x, 2.6) + pow(a.y, 2.6);
    float outside = sum <= 0.0 ? 0.0 : pow(sum, 1.0 / 2.6);
    float dist = outside + min(max(q.x, q.y), 0.0) - k;
    coverage = 0.5 * (1.0 - Erf(dist / (sigma * 1.41421356)));
  } else if (kind == 10) {  // inner glow: t squared towards the edges, in device pixels
    float s = vScales.y;
    vec2 e0 = vec2(round(s * vRect.x), round(s * vRect.y));
    vec2 e1 = vec2(round(s * (vRect.x + vRect.z)), round(s * (vRect.y + vRect.w)));
    vec2 d = s * p;
    if (d.x < e0.x || d.y < e0.y || d.x >= e1.x || d.y >= e1.y) discard;
    float edge = min(min(d.x - e0.x, e1.x - d.x), min(d.y - e0.y, e1.y - d.y));
    float t = clamp(1.0 - edge / max(s * param1, 1.0), 0.0, 1.0);
    coverage = t * t;
  } else {
    discard;
  }
  target = vec4(color.rgb, clamp(color.a * coverage, 0.0, 1.0));
}
