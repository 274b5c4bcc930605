// Primitive pipeline, vertex stage: coloured triangle-list vertices in target
// pixels, mapped to clip space by the root constants (2/width, 2/height, -1, -1).
#version 450

layout(push_constant) uniform RootConstants {
  vec4 pixelToClip;  // scale x, scale y, offset x, offset y
} rc;

layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
layout(location = 0) noperspective out vec4 vColor;

void main() {
  // Clip space grows downwards here, as target pixels do.
  gl_Position = vec4(position * rc.pixelToClip.xy + rc.pixelToClip.zw, 0.0, 1.0);
  vColor = color;
}
