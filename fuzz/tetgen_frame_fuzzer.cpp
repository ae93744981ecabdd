// loadTetGenFrame on arbitrary .node text, over the positions of a mesh of
// eight vertices. The reader never changes the array's size, and when it
// refuses a frame it leaves every position as it was.

#include <cstdint>
#include <vector>

#include "scratch_file.hpp"
#include "utils/tetgen_loader.hpp"

using vorx::fuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vorx::fuzz::ScratchFile node("frame.node");
  std::vector<Eigen::Vector3f> before;
  for (int i = 0; i < 8; ++i) before.emplace_back(float(i), float(-i), 0.5f);
  std::vector<Eigen::Vector3f> positions = before;

  const bool read = vorx::utils::loadTetGenFrame(node.write(data, size), positions);

  if (positions.size() != before.size()) fail("the frame changed the array's size");
  if (!read && positions != before) fail("a refused frame changed positions");
  return 0;
}
