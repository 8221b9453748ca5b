#pragma once
// A user and mount namespace of the test's own (unshare -rm): there the test
// mounts what it needs (a read-only folder, a small disk, a password file of
// its own) and nothing outside the test's processes sees it.
//
//   if (!InOwnNamespace(kVariable)) {  // the first run
//     ... the cases that need no mount ...
//     std::string why;
//     const int status = RerunInOwnNamespace(kVariable, "1", "", &why);
//     if (status < 0) GTEST_SKIP() << why;
//     EXPECT_EQ(status, 0);
//     return;
//   }
//   ScopedMount readOnly(folder, ScopedMount::Kind::kReadOnly);  // in the rerun
#include <string>

// Whether this run is the rerun of RerunInOwnNamespace (`variable` is set).
bool InOwnNamespace(const char* variable);
// Runs the current test again, in a process of its own inside a new user and
// mount namespace, with `variable`=`value` in its environment, after the
// shell command `setUp` (when not empty) ran there. Returns the rerun's exit
// status (0: it passed; its output goes where this test's does), or -1 with
// *why when no such namespace, or `probe` in one, can be made here (`probe`,
// when not empty, is a shell command run first in a namespace of its own,
// which must succeed: what the test needs of the namespace).
int RerunInOwnNamespace(const char* variable, const std::string& value, const std::string& setUp,
                        const std::string& probe, std::string* why);
// A word for a shell command: `text` in single quotes.
std::string ShellQuoted(const std::string& text);

// In the rerun: a mount over `target` for as long as the object lives: the
// folder itself read-only (a bind mount of it, remounted read-only), another
// file or folder in its place (`source`, bound over it), or an empty tmpfs
// (where `source` is a path under `target`, the folder right under `target`
// that holds it stays seen there). Failed() when the mount could not be made.
class ScopedMount {
 public:
  enum class Kind { kReadOnly, kBind, kTmpfs };
  ScopedMount(const std::string& target, Kind kind, const std::string& source = "");
  ~ScopedMount();
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool Failed() const { return !mounted_; }

 private:
  std::string target_;
  bool mounted_ = false;
};
