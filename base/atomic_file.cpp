#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "base/held_folders.h"
#include "base/paths.h"

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

namespace {
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The temporary names of a target: "." + the target's name (at most this
// long, so that the whole fits in a name) + kTempMark + kPartLength letters
// or digits of the write's own. A name no player gives a file, and one a
// listing hides.
constexpr size_t kNameKept = 200;
constexpr char kTempMark[] = ".kel-";
constexpr size_t kPartLength = 6;
constexpr char kPartLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Tries before a write gives up on finding a free name (each clash is a file
// of that pattern standing there already, which a random part makes rare).
constexpr int kNameTries = 100;

std::string TempPrefixOf(const std::string& targetPath) {
  const size_t slash = targetPath.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  return targetPath.substr(0, nameAt) + "." + targetPath.substr(nameAt, kNameKept) + kTempMark;
}

bool IsPart(const char* p) {
  size_t n = 0;
  for (; p[n]; ++n)
    if (n >= kPartLength || !std::strchr(kPartLetters, p[n])) return false;
  return n == kPartLength;
}

std::mutex g_partsMutex;
std::deque<std::string> g_queuedParts;
uint64_t g_partCounter = 0;

// The own part of a temporary name: not from the game's random generator,
// which belongs to the game's state, but from the time, the process and a
// count of this process's names.
std::string NextPart() {
  std::lock_guard<std::mutex> hold(g_partsMutex);
  if (!g_queuedParts.empty()) {
    std::string part = g_queuedParts.front();
    g_queuedParts.pop_front();
    return part;
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  uint64_t x = static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(::getpid()) << 40) ^
               (++g_partCounter * 0x9E3779B97F4A7C15ull);
  // splitmix64's finish: every input bit reaches every output bit.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::string part;
  for (size_t i = 0; i < kPartLength; ++i) {
    part += kPartLetters[x % (sizeof kPartLetters - 1)];
    x /= sizeof kPartLetters - 1;
  }
  return part;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file as the calls below reach it: a name below the descriptor of a
// folder the one-copy lock holds, or (dir AT_FDCWD) a path as the system
// takes it. Every call of this file works on the pair, so that a file of a
// held folder is reached through that folder whatever lies at its path now.
struct FileAt {
  FileAt() = default;
  FileAt(const FileAt&) = delete;
  FileAt& operator=(const FileAt&) = delete;
  ~FileAt() {
    if (dir >= 0) ::close(dir);
  }
  int dir = AT_FDCWD;
  std::string name;   // below dir (an absolute name reaches past it)
  std::string shown;  // the path of the file, for messages
};

// Finds the file a path names: in the held folder it lies in, through the
// folder's descriptor, or else at the path itself. `resolveCase` matches each
// name ignoring letter case as ResolvePath does. False (errno set) when the
// held folder cannot be opened.
bool Locate(const std::string& path, bool resolveCase, FileAt* at) {
  std::string rest;
  int held = -1;
  if (!OpenHeldFolderOf(path, &held, &rest)) {
    at->name = resolveCase ? ResolvePath(path) : path;
    at->shown = at->name;
    return true;
  }
  if (held < 0) return false;
  at->dir = held;
  at->name = resolveCase ? ResolvePathAt(held, rest) : rest;
  at->shown = ShownPath(path);
  return true;
}

// Follows the chain of symbolic links at the file to its end, the file a
// write replaces: a relative link is taken from the link's folder, which for
// a file of a held folder is that folder's descriptor. A loop of links ends
// the walk at the last link read. How many links were followed.
int FollowLinks(FileAt* at) {
  int hops = 0;
  for (; hops < 32; ++hops) {
    struct stat st;
    if (::fstatat(at->dir, at->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) break;
    char link[PATH_MAX];
    const ssize_t n = ::readlinkat(at->dir, at->name.c_str(), link, sizeof link - 1);
    if (n <= 0) break;
    link[n] = '\0';
    if (link[0] == '/') {
      at->name = at->shown = link;
    } else {
      at->name = JoinPath(DirOf(at->name), link);
      at->shown = JoinPath(DirOf(at->shown), link);
    }
  }
  return hops;
}

// Opens the folder a name below dir lies in, for reading its entries or
// flushing it; -1 when it cannot be.
int OpenFolderOf(int dir, const std::string& name) {
  return ::openat(dir, DirOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Removes what writes of the target cut short left behind: files under the
// target's temporary pattern that are regular files of this user's with no
// other name, and that no write is busy with (a write holds a lock on its
// temporary file while it lasts). Anything else of that pattern stays.
void RemoveLeftovers(const FileAt& target) {
  const std::string prefixPath = TempPrefixOf(target.name);
  const std::string prefix = prefixPath.substr(prefixPath.rfind('/') + 1);
  const int folder = OpenFolderOf(target.dir, target.name);
  if (folder < 0) return;
  DIR* d = ::fdopendir(folder);
  if (!d) {
    ::close(folder);
    return;
  }
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0 || !IsPart(e->d_name + prefix.size())) continue;
    struct stat named {};
    // Looked at as a name first: a FIFO or a device is never opened.
    if (::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid() || named.st_nlink != 1)
      continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    // Only a file no write holds locked, and still under that name.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
      ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

// Makes a new temporary file for the target under a name of its own (below
// the target's dir, in *temp), and holds its lock. The descriptor, or -1
// with errno set.
int MakeTempFile(const FileAt& target, std::string* temp) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    *temp = AtomicTempPath(target.name, NextPart());
    // A new file or none: never one that stands there already, never
    // through a link.
    const int fd = ::openat(target.dir, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Another write of the same target may be looking at the new file as a
    // leftover at this very moment: the file is this write's once it holds
    // the lock and the name still leads to it. Otherwise the other write
    // removes it, and this one tries another name. (A file system without
    // locks leaves the file unlocked: the next write then never removes it.)
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat opened {}, named {};
    if (!busy && ::fstat(fd, &opened) == 0 &&
        ::fstatat(target.dir, temp->c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

int OpenRegularFileAt(int dir, const std::string& name) {
  // O_NONBLOCK makes the open of a FIFO with no writer (or of a device that
  // waits for a carrier) return at once; the type check then refuses it.
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}
}  // namespace

std::string AtomicTempPath(const std::string& targetPath, const std::string& part) {
  return TempPrefixOf(targetPath) + part;
}

void QueueAtomicTempParts(const std::vector<std::string>& parts) {
  std::lock_guard<std::mutex> hold(g_partsMutex);
  g_queuedParts.insert(g_queuedParts.end(), parts.begin(), parts.end());
}

std::string WriteTargetPath(const std::string& resolvedPath) {
  FileAt at;
  at.name = at.shown = resolvedPath;
  FollowLinks(&at);
  return at.name;
}

std::string LinkIntoMissingFolder(const std::string& path) {
  FileAt at;
  if (!Locate(path, true, &at) || FollowLinks(&at) == 0) return "";
  struct stat st;
  if (::fstatat(at.dir, DirOf(at.name).c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) return "";
  return at.shown;
}

bool StatFile(const std::string& path, struct stat* st) {
  FileAt at;
  return Locate(path, true, &at) && ::fstatat(at.dir, at.name.c_str(), st, 0) == 0;
}

void FailWritesPastSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  FileAt target;
  if (!Locate(path, true, &target)) return false;
  // The temporary file goes beside the file the write replaces (the end of a
  // chain of links), so that the rename stays within one file system.
  FollowLinks(&target);
  RemoveLeftovers(target);
  std::string temp;
  const int fd = MakeTempFile(target, &temp);
  if (fd < 0) return false;
  // A file-size limit makes the write fail (EFBIG, the signal ignored), as a
  // full disk does: the old file stays, and the temporary one goes.
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
  int err = ok ? 0 : errno;
  if (ok && ::renameat(target.dir, temp.c_str(), target.dir, target.name.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) ::unlinkat(target.dir, temp.c_str(), 0);  // still this write's own: it holds the lock
  // Closing drops the lock, once the name has gone one way or the other. The
  // sync has already said whether the bytes are on the disk.
  ::close(fd);
  if (!ok) {
    errno = err;
    return false;
  }
  // Make the rename itself durable.
  const int folder = OpenFolderOf(target.dir, target.name);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

int OpenRegularFile(const std::string& path) { return OpenRegularFileAt(AT_FDCWD, path); }

int OpenOwnFile(const std::string& path, int access, const char** why) {
  const char* wrong = nullptr;
  // Only a file opened to be written is made: one opened read-only is
  // looked at where it already stands.
  const int create = (access & O_ACCMODE) == O_RDONLY ? 0 : O_CREAT;
  FileAt at;
  const int flags = access | create | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = Locate(path, false, &at) ? ::openat(at.dir, at.name.c_str(), flags, 0600) : -1;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0)
    wrong = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    wrong = "not a regular file";
  else if (st.st_uid != ::geteuid())
    wrong = "another user's file";
  else if (st.st_nlink != 1)
    wrong = "a file with other names";
  if (!wrong) return fd;
  if (fd >= 0) ::close(fd);
  if (why) *why = wrong;
  return -1;
}

// The words a player reads, for a read and for a write alike: what stands
// in the way, not the system's name for it ("File exists" for a folder at
// the file's place named the wrong thing).
std::string FileErrorText(int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case EINVAL: return "not a regular file";
    case EISDIR: return "a folder stands where the file goes";
    case ENOTDIR: return "a file stands where a folder goes";
    case EEXIST: return "something of that name is already there";
    case EFBIG: return "the file is too large for the file-size limit";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EACCES:
    case EPERM: return "no permission";
    case EROFS: return "the disk is read-only";
    case ENAMETOOLONG: return "the name is too long";
    case ELOOP: return "a loop of links";
    default: return std::strerror(err);
  }
}

bool ReadWholeFile(const std::string& path, std::string* out, size_t maxSize, std::string* why) {
  out->clear();
  FileAt at;
  const int fd = Locate(path, true, &at) ? OpenRegularFileAt(at.dir, at.name) : -1;
  if (fd < 0) {
    int err = errno;
    if (why) *why = FileErrorText(err);
    errno = err;
    return false;
  }
  struct stat st;
  const std::string tooLarge = "larger than " + std::to_string(maxSize) + " bytes";
  if (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) > maxSize) {
    ::close(fd);
    if (why) *why = tooLarge;
    errno = EFBIG;
    return false;
  }
  // Room for the whole file at once (a file that grows while it is read
  // still fits, by growing the string).
  out->reserve(static_cast<size_t>(st.st_size));
  char buf[8192];
  bool ok = true;
  int err = 0;
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ok = false;
      if (why) *why = FileErrorText(err);
      break;
    }
    if (r == 0) break;
    if (out->size() + static_cast<size_t>(r) > maxSize) {  // grew while we read
      err = EFBIG;
      ok = false;
      if (why) *why = tooLarge;
      break;
    }
    out->append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  if (!ok) {
    out->clear();
    errno = err;
  }
  return ok;
}
