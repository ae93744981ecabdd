#pragma once

#include <cctype>
#include <string>

namespace vorx::testing {

/// A test name made of `text`: every character but letters and digits becomes '_'.
inline std::string identifierOf(std::string text) {
  for (char& ch : text) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return text;
}

}  // namespace vorx::testing
