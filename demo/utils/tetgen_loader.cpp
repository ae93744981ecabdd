/*
 * Reads TetGen .node and .ele text by loading each file whole and splitting it into lines with
 * LineReader. Each line's fields are parsed by FieldParser, which copies stream extraction on top
 * of std::from_chars. loadTetGenMesh reads vertices first, then tetrahedra, and checks every
 * tetrahedron's indices against the vertex array. loadTetGenFrame parses into a separate buffer
 * and copies it over the positions only once the whole file has been read.
 */
#include "utils/tetgen_loader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>

namespace vorx::utils {

namespace {

/// A whole file in memory, walked line by line: a million tetrahedra are
/// some 50 MB of text, which per-line streams would take minutes to read.
class LineReader {
 public:
  static std::optional<LineReader> open(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    // Opened at the end (ate), so tellg gives the file size; a failing tellg returns -1, which the
    // max turns into an empty buffer.
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The read may deliver fewer bytes than tellg reported, so the text is cut to what actually
    // arrived.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return LineReader(std::move(text));
  }

  /// The next line without its end, or nullopt at the end of the file.
  std::optional<std::string_view> next() {
    if (position_ >= text_.size()) return std::nullopt;
    const std::size_t end = text_.find('\n', position_);
    const std::size_t stop = end == std::string::npos ? text_.size() : end;
    const std::string_view line(text_.data() + position_, stop - position_);
    // Skips the '\n'. After a last line with no line end, position_ passes size(), and the check
    // above ends the walk. For "a\nb" the lines are "a" and "b", and a trailing '\n' adds no empty
    // line.
    position_ = stop + 1;
    return line;
  }

  // Used by plausibleCount to bound reservations.
  std::size_t size() const { return text_.size(); }

 private:
  explicit LineReader(std::string text) : text_(std::move(text)) {}
  std::string text_;
  std::size_t position_ = 0;
};

/// Reads the values of one line in turn, as formatted stream extraction
/// would: white space skipped, and once a value fails, it and every later
/// value of the line read as 0.
class FieldParser {
 public:
  explicit FieldParser(std::string_view line) : begin_(line.data()), end_(line.data() + line.size()) {}

  unsigned int nextUnsigned() {
    unsigned int value = 0;
    if (!skipSpace()) return 0;
    const auto [next, error] = std::from_chars(begin_, end_, value);
    return accept(next, error) ? value : 0;
  }

  float nextFloat() {
    float value = 0.0f;
    if (!skipSpace()) return 0.0f;
    // std::from_chars rejects a leading '+' that stream extraction accepts, so "+1.5" is read as
    // 1.5.
    if (*begin_ == '+') ++begin_;
    const auto [next, error] = std::from_chars(begin_, end_, value);
    return accept(next, error) ? value : 0.0f;
  }

 private:
  bool skipSpace() {
    while (begin_ < end_ && (*begin_ == ' ' || *begin_ == '\t' || *begin_ == '\r')) ++begin_;
    // The failure is sticky: reaching the end of the line fails this value and every later one. A
    // line with only two coordinates reads z as 0.
    failed_ = failed_ || begin_ == end_;
    return !failed_;
  }

  bool accept(const char* next, std::errc error) {
    // For "12abc" the first value is 12 and next points at 'a'. The following call fails there,
    // and every remaining value reads 0. An out-of-range number fails the same way.
    if (error != std::errc() || next == begin_) {
      failed_ = true;
      return false;
    }
    begin_ = next;
    return true;
  }

  const char* begin_;
  const char* end_;
  bool failed_ = false;
};

/// The record count of a header line.
std::size_t headerCount(LineReader& reader) {
  const std::optional<std::string_view> header = reader.next();
  // A file with no header line announces 0 records.
  return header ? FieldParser(*header).nextUnsigned() : 0;
}

/// Reads up to `count` vertex records; false when the file ends first.
bool readVertices(LineReader& reader, std::size_t count, std::vector<Eigen::Vector3f>& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::string_view> line = reader.next();
    if (!line) return false;
    FieldParser fields(*line);
    fields.nextUnsigned();  // the vertex number
    const float x = fields.nextFloat();
    const float y = fields.nextFloat();
    const float z = fields.nextFloat();
    out.emplace_back(x, y, z);
  }
  return true;
}

/// A size to reserve for `count` records that cannot exceed what the file can hold.
std::size_t plausibleCount(std::size_t count, const LineReader& reader) { return std::min(count, reader.size() / 2); }

void announce(bool verbose, const std::string& path) {
  if (verbose) std::cout << "Loading file: " << path << std::endl;
}

void reportShortFile(const std::string& path, std::size_t announced, std::size_t read) {
  std::cerr << "File " << path << " announces " << announced << " records but holds only " << read << std::endl;
}

}  // namespace

bool loadTetGenMesh(const std::string& nodePath, const std::string& elePath, std::vector<Eigen::Vector3f>& positions,
                    std::vector<Vector4u>& tetrahedra, bool verbose) {
  announce(verbose, nodePath);
  std::optional<LineReader> node = LineReader::open(nodePath);
  if (!node) {
    std::cerr << "Can't open file: " << nodePath << std::endl;
    return false;
  }
  // The arrays may already hold earlier meshes, so rollback truncates back to this mark instead of
  // clearing.
  const std::size_t firstPosition = positions.size();
  const std::size_t numVertices = headerCount(*node);
  positions.reserve(firstPosition + plausibleCount(numVertices, *node));
  if (!readVertices(*node, numVertices, positions)) {
    reportShortFile(nodePath, numVertices, positions.size() - firstPosition);
    positions.resize(firstPosition);
    return false;
  }

  announce(verbose, elePath);
  std::optional<LineReader> ele = LineReader::open(elePath);
  if (!ele) {
    std::cerr << "Can't open file: " << elePath << std::endl;
    return false;
  }
  const std::size_t firstTetrahedron = tetrahedra.size();
  const std::size_t numTetrahedra = headerCount(*ele);
  tetrahedra.reserve(firstTetrahedron + plausibleCount(numTetrahedra, *ele));
  for (std::size_t t = 0; t < numTetrahedra; ++t) {
    const std::optional<std::string_view> line = ele->next();
    if (!line) {
      reportShortFile(elePath, numTetrahedra, t);
      return false;
    }
    FieldParser fields(*line);
    fields.nextUnsigned();  // the tetrahedron number
    Vector4u tet;
    for (int k = 0; k < 4; ++k) tet[k] = fields.nextUnsigned();
    // The check is against the size of the whole positions array. An index that failed to parse
    // reads 0 and passes.
    if (tet.maxCoeff() >= positions.size()) {
      std::cerr << "Mesh " << elePath << ": tetrahedron " << t << " uses vertex " << tet.maxCoeff() << " but "
                << nodePath << " has " << numVertices << " vertices, numbered from 0; the mesh is not loaded"
                << " (a file numbered from 1 does this: write it with TetGen's -z switch)" << std::endl;
      // Both arrays are cut back to their marks, so nothing of this mesh remains.
      positions.resize(firstPosition);
      tetrahedra.resize(firstTetrahedron);
      return false;
    }
    tetrahedra.push_back(tet);
  }
  return true;
}

bool loadTetGenFrame(const std::string& nodePath, std::vector<Eigen::Vector3f>& positions) {
  std::optional<LineReader> node = LineReader::open(nodePath);
  if (!node) return false;
  const std::size_t numVertices = headerCount(*node);
  // A frame with fewer vertices than the array overwrites only the leading ones; one with more is
  // refused.
  if (numVertices > positions.size()) return false;
  std::vector<Eigen::Vector3f> frame;
  frame.reserve(numVertices);
  // The frame is read into its own buffer so that a short file leaves positions untouched.
  if (!readVertices(*node, numVertices, frame)) return false;
  std::copy(frame.begin(), frame.end(), positions.begin());
  return true;
}

std::string animationFramePath(const std::string& folder, char mesh, int frameIndex) {
  char name[32];
  // With mesh 'B' and index 41, the name is "/B00042.node"; index 123456 widens it to
  // "/A123457.node" for mesh 'A'.
  std::snprintf(name, sizeof name, "/%c%05i.node", mesh, frameIndex + 1);
  return folder + name;
}

}  // namespace vorx::utils
