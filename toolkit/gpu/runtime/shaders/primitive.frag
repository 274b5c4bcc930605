// Primitive pipeline, pixel stage: the vertex colour as it is (no blending).
#version 450

layout(location = 0) noperspective in vec4 vColor;
layout(location = 0) out vec4 target;

void main() { target = vColor; }
