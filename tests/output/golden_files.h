// golden_files.h - the expected listings of tests/output/golden, and the console after pass 3
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace trevanik::testing {

inline constexpr std::string_view kPass3Message = "PASS # 3 - PRODUCING [PRN] FILE\r\n\n";

// The contents of tests/output/golden/`name`, byte for byte.
inline std::string Golden(const std::string& name) {
  std::ifstream in(std::string(TREVANIK_SOURCE_DIR) + "/tests/output/golden/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the console shows after the pass 3 message.
inline std::string AfterPass3(const std::string& console) {
  const std::size_t at = console.find(kPass3Message);
  if (at == std::string::npos) return "<no pass 3>";
  return console.substr(at + kPass3Message.size());
}

}  // namespace trevanik::testing
