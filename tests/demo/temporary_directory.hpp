#pragma once
// A fresh directory for a test's files, removed afterwards; optionally the
// working directory while the test runs.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vorx::testing {

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("quorvel_test_" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~TemporaryDirectory() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  /// Makes this directory the working directory until destruction.
  void enter() {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }

  /// Writes `contents` to `relative` (parent directories created) and returns its path.
  std::string write(const std::string& relative, const std::string& contents) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << contents;
    return file.string();
  }

  std::string path(const std::string& relative) const { return (path_ / relative).string(); }
  std::string root() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace vorx::testing
