#pragma once
// Every file the game opens goes through ResolvePath: backslashes become
// slashes and each component is matched case-insensitively against the
// directory, because the game's own names mix "Menu\" and "menu\".
#include <string>
#include <vector>

// The path as it exists on disk, or the normalised path (slashes) when no
// matching file exists.
std::string ResolvePath(const std::string& path);
// The same for a path below the folder dirfd (a relative one; an absolute
// one is resolved as ResolvePath does, and AT_FDCWD is the working folder).
std::string ResolvePathAt(int dirfd, const std::string& path);
// True when the resolved path names an existing regular file.
bool FileExists(const std::string& path);
// Directory + name, inserting one separator where needed.
std::string JoinPath(const std::string& dir, const std::string& name);
// A file's name as messages give it: with one separator, the slash, also
// where it was made of a directory and one of the game's "dir\file" names.
std::string ShownPath(const std::string& path);
inline std::string ShownPath(const char* path) { return path ? ShownPath(std::string(path)) : "(none)"; }
// Makes a directory and every missing parent of it ("mkdir -p"); true when
// it exists afterwards. Slashes only: the path is taken as written.
bool MakeDirectories(const std::string& dir);
// Makes the folder a file lives in, as MakeDirectories does; true when it
// exists afterwards (or the path names no folder: "name", "/name").
bool MakeFolderOf(const std::string& filePath);
// The user's home folder: $HOME when it is an absolute path, else the home
// the password database gives this user (a program started without HOME,
// as from a service or `env -i`, still finds it); empty when neither is an
// absolute path. Never the working folder: files kept there would be
// scattered wherever the game was started.
std::string HomeFolder();
// A base folder of the desktop's rules: the value of `variable` (such as
// "XDG_CONFIG_HOME") when it is an absolute path, else HomeFolder()/
// `underHome` (such as ".config"). A relative or empty value is not a folder
// those rules allow, and is passed over as if unset: taken from the working
// folder, it would scatter the game's files wherever it was started. Empty
// when neither gives a folder (or, with no `underHome`, when the variable
// gives none).
std::string XdgBaseFolder(const char* variable, const char* underHome);
// The game's own folders, none of them made here; each is empty when no
// folder can be found for it (no absolute XDG value and no home folder), and
// the game then keeps nothing of that kind rather than keep it in the
// working folder.
// What it keeps of its own runs (the record of its messages, a place of its
// one-copy lock): $XDG_STATE_HOME/kelvanthrop, else
// ~/.local/state/kelvanthrop.
std::string GameStateFolder();
// The settings: $KELVANTHROP_CONFIG_DIR when it is an absolute path (a
// relative one is passed over, as a relative XDG value is), else
// $XDG_CONFIG_HOME/kelvanthrop, else ~/.config/kelvanthrop.
std::string GameConfigFolder();
// The saved games: $XDG_DATA_HOME/kelvanthrop, else
// ~/.local/share/kelvanthrop.
std::string GameDataFolder();
// Where the saves go: the folder the settings' SAVEGAMEPATH names
// ([CONFIG] of settings.ini, back-slashes read as slashes) when it is an
// absolute path, else GameDataFolder(). A relative SAVEGAMEPATH is passed
// over: taken from the working folder, it would put the saves wherever the
// game was started. No slash at the end; empty when there is no folder.
std::string GameSaveFolder();
// One line for the player's record for each folder value passed over
// because it is not an absolute path (a relative XDG_ variable,
// KELVANTHROP_CONFIG_DIR, the settings' SAVEGAMEPATH), saying what was
// taken instead. An empty value is as good as unset and gets no line.
std::vector<std::string> PassedOverFolderValues();
