#version 400 core
// One triangle in, the same triangle out with its face normal (flat shading:
// tetrahedra share vertices but not faces) and a barycentric coordinate per
// corner, from which the wireframe stage finds the edges.

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in VertexData {
  vec3 worldPosition;
  vec2 texCoord;
} vertexIn[];

out FragmentData {
  vec3 worldPosition;
  vec3 faceNormal;
  vec3 barycentric;
} fragmentOut;

void main() {
  vec3 edge1 = vertexIn[1].worldPosition - vertexIn[0].worldPosition;
  vec3 edge2 = vertexIn[2].worldPosition - vertexIn[0].worldPosition;
  vec3 normal = cross(edge1, edge2);
  float length2 = dot(normal, normal);
  normal = length2 > 0.0 ? normal * inversesqrt(length2) : vec3(0.0, 1.0, 0.0);
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    fragmentOut.worldPosition = vertexIn[i].worldPosition;
    fragmentOut.faceNormal = normal;
    fragmentOut.barycentric = vec3(i == 0, i == 1, i == 2);
    EmitVertex();
  }
  EndPrimitive();
}
