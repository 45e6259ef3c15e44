// What gcnav may write on standard error about input it read doubtfully:
// lines of the form "gcnav: NAME:LINE: warning: MESSAGE", each one line with
// no control character in it. Tests of odd input that still runs to its end
// (every hostile value, the memory batches) let such lines through, and
// nothing else.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace gcnav_test {

// Whether one line (without its newline) is a warning about a numbered
// input line.
inline bool is_warning_line(const std::string& line) {
  const std::string start = "gcnav: ";
  const std::string marker = ": warning: ";
  if (line.compare(0, start.size(), start) != 0) return false;
  const std::size_t at = line.find(marker);
  if (at == std::string::npos) return false;
  std::size_t digits = at;
  while (digits > start.size() &&
         std::isdigit(static_cast<unsigned char>(line[digits - 1]))) {
    --digits;
  }
  if (digits == at || digits <= start.size() || line[digits - 1] != ':') return false;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// Whether `errors` is nothing but warning lines followed by `ending`.
inline ::testing::AssertionResult only_warnings_then(const std::string& errors,
                                                     const std::string& ending) {
  if (errors.size() < ending.size() ||
      errors.compare(errors.size() - ending.size(), ending.size(), ending) != 0) {
    return ::testing::AssertionFailure() << "standard error does not end with \""
                                         << ending << "\": \"" << errors << "\"";
  }
  const std::string warnings = errors.substr(0, errors.size() - ending.size());
  std::size_t start = 0;
  while (start < warnings.size()) {
    const std::size_t end = warnings.find('\n', start);
    if (end == std::string::npos) {
      return ::testing::AssertionFailure() << "an unfinished line on standard error: \""
                                           << warnings.substr(start) << "\"";
    }
    const std::string line = warnings.substr(start, end - start);
    if (!is_warning_line(line)) {
      return ::testing::AssertionFailure() << "not a warning line: \"" << line << "\"";
    }
    start = end + 1;
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult only_warnings(const std::string& errors) {
  return only_warnings_then(errors, "");
}

}  // namespace gcnav_test
