/*
 * Builds the filled and wireframe programs, which share the vertex and geometry stages, creates
 * the three uniform blocks and binds both programs to them; draw then uploads the light once and,
 * per mesh, its matrices and two materials before each draw call. init needs a current context and
 * must come before draw.
 */
#include "render/tetrahedron_renderer.hpp"

#include "app/window.hpp"
#include "render/uniform_block_registry.hpp"

namespace vorx::rendering {

namespace {

constexpr const char* kBlocks[] = {"DirectionalLight", "Matrices", "Material"};
// 48 bytes are RenderScene's twelve light floats, 192 are three 4x4 float matrices (model, view,
// projection), and 64 is sizeof(Material).
constexpr GLsizeiptr kBlockBytes[] = {48, 192, 64};

std::unique_ptr<ShaderProgram> buildProgram(const std::string& fragment) {
  auto program = std::make_unique<ShaderProgram>();
  program->createShader("assets/shader/tetrahedron.vert", GL_VERTEX_SHADER);
  program->createShader("assets/shader/tetrahedron.geom", GL_GEOMETRY_SHADER);
  program->createShader(fragment, GL_FRAGMENT_SHADER);
  program->link();
  return program;
}

}  // namespace

void TetrahedronRenderer::init() {
  m_programs[kFilled] = buildProgram("assets/shader/tetrahedron.frag");
  m_programs[kWireframe] = buildProgram("assets/shader/tetrahedron_wire.frag");
  UniformBlockRegistry& blocks = UniformBlockRegistry::instance();
  for (int i = 0; i < 3; ++i) blocks.createBlock(kBlocks[i], kBlockBytes[i]);
  for (const auto& [name, program] : m_programs) {
    for (const char* block : kBlocks) blocks.bindProgram(program->id(), block);
  }
}

const ShaderProgram* TetrahedronRenderer::program(const std::string& name) const {
  const auto found = m_programs.find(name);
  return found == m_programs.end() ? nullptr : found->second.get();
}

void TetrahedronRenderer::setPolygonMode(GLenum mode) {
  m_polygonMode = mode;
  glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void TetrahedronRenderer::draw(Window& window, const RenderScene& scene, Camera& camera) const {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A resized window sets refresh; the viewport follows once and the flag is cleared.
  if (window.refresh) {
    camera.setViewport(0, 0, window.width, window.height);
    window.refresh = false;
  }
  camera.update();
  const UniformBlockRegistry& blocks = UniformBlockRegistry::instance();
  blocks.upload("DirectionalLight", scene.light, sizeof scene.light);
  for (const RenderScene::Group& group : scene.groups) {
    for (RenderMesh* mesh : group.meshes) {
      Eigen::Matrix4f matrices[3] = {*group.model, camera.view, camera.projection};
      blocks.upload("Matrices", matrices, sizeof matrices);
      blocks.upload("Material", &mesh->baseMaterial, sizeof(Material));
      mesh->drawBase();
      // The single Material buffer is overwritten between the two draws, so the order upload,
      // draw, upload, draw matters.
      blocks.upload("Material", &mesh->highlightMaterial, sizeof(Material));
      mesh->drawHighlight();
    }
  }
}

}  // namespace vorx::rendering
