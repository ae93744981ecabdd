#version 400 core
// Filled faces: the material lit by the directional light from both sides
// (a tetrahedron's faces are seen from inside as often as from outside).

in FragmentData {
  vec3 worldPosition;
  vec3 faceNormal;
  vec3 barycentric;
} fragmentIn;

layout(std140) uniform DirectionalLight {
  vec4 colour;
  vec4 direction;  // xyz: where the light travels
  vec4 factors;    // x: ambient share
};

layout(std140) uniform Material {
  vec4 ambient;
  vec4 diffuse;
  vec4 specular;
  float shininess;
};

out vec4 fragColour;

void main() {
  vec3 toLight = normalize(-direction.xyz);
  float lambert = abs(dot(normalize(fragmentIn.faceNormal), toLight));
  vec3 lit = factors.x * ambient.rgb + (1.0 - factors.x) * lambert * diffuse.rgb;
  fragColour = vec4(lit * colour.rgb, diffuse.a);
}
