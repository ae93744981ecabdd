#version 400 core
// Carries a mesh vertex into world and clip space.

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texCoord;

layout(std140) uniform Matrices {
  mat4 model;
  mat4 view;
  mat4 projection;
};

out VertexData {
  vec3 worldPosition;
  vec2 texCoord;
} vertexOut;

void main() {
  vec4 world = model * vec4(position, 1.0);
  vertexOut.worldPosition = world.xyz;
  vertexOut.texCoord = texCoord;
  gl_Position = projection * view * world;
}
