#pragma once
// The temporary files of the atomic writes of one target that stand in its
// folder: after a write that finished, or failed, there must be none.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"

inline std::vector<std::string> AtomicTempFilesOf(const std::string& targetPath) {
  namespace fs = std::filesystem;
  const std::string prefix = AtomicTempPath(targetPath, "");
  std::vector<std::string> found;
  std::error_code ec;
  const fs::path folder = fs::path(prefix).parent_path();
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = (folder / it->path().filename()).string();
    if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}
