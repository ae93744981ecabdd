#version 400 core
// Wireframe: only a thin band along each triangle's edges is drawn, in the
// material's colour; the inside of the triangle is discarded.

in FragmentData {
  vec3 worldPosition;
  vec3 faceNormal;
  vec3 barycentric;
} fragmentIn;

layout(std140) uniform DirectionalLight {
  vec4 colour;
  vec4 direction;
  vec4 factors;
};

layout(std140) uniform Material {
  vec4 ambient;
  vec4 diffuse;
  vec4 specular;
  float shininess;
};

out vec4 fragColour;

void main() {
  vec3 width = fwidth(fragmentIn.barycentric);
  vec3 edge = smoothstep(vec3(0.0), 1.5 * width, fragmentIn.barycentric);
  float line = 1.0 - min(min(edge.x, edge.y), edge.z);
  if (line < 0.05) discard;
  fragColour = vec4(diffuse.rgb * colour.rgb, line * diffuse.a);
}
