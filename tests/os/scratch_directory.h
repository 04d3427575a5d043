// scratch_directory.h - a fresh temporary directory as the current directory of a test
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "os/os_services.h"

namespace trevanik::testing {

class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved first, so TearDown has a directory to return to even when the assertion below ends
    // SetUp early.
    previous_ = std::filesystem::current_path();
    // mkdtemp replaces the six X in place, which is why it needs a string it can write to;
    // afterwards `pattern` holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "trevanik-os-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::current_path(root_);
  }

  void TearDown() override {
    // Leaves the scratch directory before it is removed. The error code keeps a failed removal
    // from throwing.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path root_;
};

inline void WriteFile(const std::string& path, std::string_view contents) {
  // Replaces an existing file. The temporary stream is closed at the end of the statement, so the
  // contents can be read right after.
  std::ofstream(path, std::ios::binary) << contents;
}

inline std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True also for a dangling symbolic link.
inline bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

// A handle for NAME.TYPE on `drive`, both padded with blanks.
inline FileHandle Handle(std::uint8_t drive, std::string_view name, std::string_view type) {
  FileHandle file;
  file.drive = drive;
  // Characters beyond the field are cut, and positions not given keep the value a new FileHandle
  // has.
  for (std::size_t i = 0; i < name.size() && i < file.name.size(); ++i) file.name[i] = name[i];
  for (std::size_t i = 0; i < type.size() && i < file.type.size(); ++i) file.type[i] = type[i];
  return file;
}

}  // namespace trevanik::testing
