#pragma once
// Whole-file reads and writes of the game's own files.
//
// Writes cannot be half-finished by a crash: the bytes go to a temporary file
// beside the target, are flushed to disk and then renamed over the target, so
// a reader sees either the old file or the new one. The temporary file is a
// new one of the write's own, under a name of the game's own pattern
// (".<name>.kel-" and six letters or digits), so that no file of anybody
// else's is ever removed or written; what a crash leaves of one is removed
// by the next write of the same file.
//
// Reads never block: a FIFO, a device or a directory put where a file is
// expected is refused at once instead of holding the game in open() or read().
//
// A path that lies in a folder the one-copy lock holds (held_folders.h) is
// reached through that folder's descriptor, wherever the folder has gone
// since: the reads and writes below, and the temporary files, the renames
// and the links followed of a write, all stay in the folder that was locked.
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

// path goes through ResolvePath. False (and the old file untouched) on
// failure, with errno set to the reason. When the target is a symbolic link,
// the file it points at is replaced and the link stays (a relative link is
// taken from the folder the link is in, also when that is a held folder).
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
// Has a write that would pass the file-size limit (ulimit -f) fail with
// EFBIG, as one on a full disk fails with ENOSPC, where the system would end
// the program in the middle of it (SIGXFSZ). Called once at start-up.
void FailWritesPastSizeLimit();
// The temporary file a write of targetPath (a file, not a link to one) makes
// when the write's own part of the name is `part` (six letters or digits):
// "<folder>/.<name>.kel-<part>", the name shortened to fit. For tests.
std::string AtomicTempPath(const std::string& targetPath, const std::string& part);
// For tests: the next temporary names tried take these own parts, one a try,
// before random ones again.
void QueueAtomicTempParts(const std::vector<std::string>& parts);
// The file a write of path replaces: path itself, or the end of its chain of
// symbolic links (a relative link is taken from the link's directory).
std::string WriteTargetPath(const std::string& resolvedPath);
// When path (through ResolvePath, or in a held folder) is a symbolic link
// whose chain ends in a folder that does not exist: the path the chain ends
// at, for a message; else "".
std::string LinkIntoMissingFolder(const std::string& path);
// stat() of the file a path names (through ResolvePath, or in a held
// folder), links followed. False (errno set) when there is none.
bool StatFile(const std::string& path, struct stat* st);

// Opens an existing file for reading, only when it is a regular file, in a
// way that cannot wait on a writer or a device. Returns the descriptor
// (blocking reads from then on, close-on-exec), or -1 with errno set
// (EINVAL for a file that is not a regular file). path is used as given:
// callers resolve it first.
int OpenRegularFile(const std::string& path);
// Opens (creating it, mode 0600, when missing) a file the game writes in
// place, such as a record or a lock, only when it is a regular file of this
// user's with no other name: never through a link, never waiting on a FIFO,
// never into another file through a hard link. `access` is O_WRONLY or
// O_RDWR, with O_APPEND where wanted, or O_RDONLY, which makes nothing: the
// file must be there already (as a lock another copy made in a folder this
// one cannot write). Returns the descriptor (close-on-exec,
// non-blocking, which changes nothing for a regular file), or -1 with *why
// (when given) saying why in a few words.
int OpenOwnFile(const std::string& path, int access, const char** why = nullptr);
// Writes all n bytes at p to fd, again after an interruption or a short
// write; false (errno set when the system said why) when it cannot.
bool WriteAll(int fd, const char* p, size_t n);
// Reads a whole file of at most maxSize bytes. False when it cannot be read
// or is larger; *why (when given) then says why in a few words ("no such
// file", "not a regular file", "larger than 1048576 bytes"...), and errno is
// ENOENT when the file is simply not there.
bool ReadWholeFile(const std::string& path, std::string* out, size_t maxSize,
                   std::string* why = nullptr);
// A reason in a few words for an errno from the calls above, fit to tell
// the player ("a folder stands where the file goes", "the disk is full",
// "no permission").
std::string FileErrorText(int err);
