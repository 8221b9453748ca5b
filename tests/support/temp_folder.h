#pragma once
// A new folder of the test's own in the temporary directory. Tests run side
// by side, the same test too (inside tests/net_isolation.sh and beside it, or
// from another build tree on the machine): a fixed name would be shared.
#include <stdlib.h>

#include <filesystem>
#include <string>

// <temp>/<stem>_XXXXXX made afresh; empty when it cannot be made.
inline std::filesystem::path OwnTempFolder(const std::string& stem) {
  std::string folder = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
  if (!::mkdtemp(folder.data())) return {};
  return folder;
}
