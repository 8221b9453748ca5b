#pragma once
// The game's folders as this copy's one-copy lock holds them, by descriptor.
//
// The lock takes each of the game's folders (the saves', the settings', the
// state folder...) through a descriptor of the folder itself. The files the
// game keeps in those folders are then read and written through that
// descriptor (openat, renameat), never through the folder's path again: a
// folder renamed or moved while the game runs takes this copy's files with
// it, and a new folder that another copy makes at the old path (and locks,
// finding it free) keeps that copy's files. Two copies never write into one
// folder, whatever happens to the paths.
//
// The lock fills the table (it lives above this library); the file calls of
// atomic_file.h consult it for every path they are given.
#include <string>

// From now on, a path that lies in `folder` (spelt as the game's folder
// functions spell it: GameSaveFolder(), GameConfigFolder()...) is reached
// through fd, a descriptor of the folder the lock holds. The table keeps a
// descriptor of its own (fd stays the caller's). A folder already in the
// table is given its new descriptor.
void HoldFolder(const std::string& folder, int fd);
// Empties the table: paths are reached through their folders' paths again.
void ReleaseHeldFolders();
// Whether `path` lies in a held folder (the one spelt longest, for folders
// in folders; not the held folder itself): then *fd is a new descriptor of
// that folder (the caller closes it), or -1 with errno set when none can be
// had, and *rest the rest of the path below the folder. Back-slashes count
// as slashes, and doubled slashes as one.
bool OpenHeldFolderOf(const std::string& path, int* fd, std::string* rest);
// Whether `path` lies in a held folder.
bool InHeldFolder(const std::string& path);
// Whether `folder` is itself a held folder.
bool IsHeldFolder(const std::string& folder);
