/*
 * Turns a championship record into its fixed 296-byte little-endian image and back, and writes or
 * reads that image in a numbered slot file. Saving runs SnapshotGame to copy the globals, then
 * WriteSaveGame, which encodes the record and hands the bytes to WriteFileAtomic at SaveGamePath.
 * Loading runs ReadSaveGame, which reads the whole file and passes it to DecodeSaveGame.
 * DecodeSaveGame checks the length, then the size field, then the game fields, then each player
 * record, stopping at the first fault. Only a fully checked image is decoded into a fresh record
 * and copied out, and every refusal comes with a sentence the player can read.
 */
#include "frontend/save_game.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/paths.h"
#include "screen/config.h"

namespace {

// Stores the low byte first whatever the machine's byte order, so 296 (0x128) goes out as 28 01 00
// 00.
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the same 32 bits as signed, so the FF FF FF FF that encoding a -1 produces comes back as
// -1 for the training event, the second local player and a place.
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The text is cut at 159 characters; b is always passed, and a format with one %d leaves it
// unused.
std::string Format(const char* fmt, int a, int b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// The checks of one 68-byte record as stored; "" when it is sound.
std::string CheckPlayer(const uint8_t* p, int index) {
  // Messages count players from 1, so index 0 is reported as "Player 1".
  int n = index + 1;
  // The name: printable characters, terminated within its 11 bytes.
  const uint8_t* name = p + 4;
  int len = 0;
  while (len < 11 && name[len] != 0) {
    // Only bytes 32..126 may come before the terminator; a name such as "ANN" followed by a zero
    // stops the loop at len 3.
    if (name[len] < 32 || name[len] > 126) return Format("Player %d's name holds a strange character.", n);
    ++len;
  }
  // All of bytes 4..14 being non-zero means the name has no terminating zero.
  if (len == 11) return Format("Player %d's name is not terminated.", n);
  if (!InRange(GetI32(p + 0), 0, kCountries - 1)) return Format("Player %d has no country.", n);
  // Byte 15 must be 0 or 1; DecodeSaveGame later requires 1 for the player at this machine.
  if (p[15] > 1) return Format("Player %d is neither a person nor the computer.", n);
  if (!InRange(GetI32(p + 16), 0, kCharacters - 1)) return Format("Player %d has no athlete.", n);
  if (!InRange(GetI32(p + 20), 0, 100000000)) return Format("Player %d's money is impossible.", n);
  if (!InRange(GetI32(p + 24), 0, 100000)) return Format("Player %d's points are impossible.", n);
  if (!InRange(GetI32(p + 28), -1, 3)) return Format("Player %d's place is impossible.", n);
  if (!InRange(GetI32(p + 32), 0, 1000000)) return Format("Player %d's power pills are impossible.", n);
  if (!InRange(GetI32(p + 36), 0, 100000000)) return Format("Player %d's weapons are impossible.", n);
  // Four training values at offsets 40, 44, 48 and 52, each in 0..100.
  for (int off = 40; off <= 52; off += 4) {
    if (!InRange(GetI32(p + off), 0, 100)) return Format("Player %d's training is out of range.", n);
  }
  if (!InRange(GetI32(p + 56), 0, 10000)) return Format("Player %d's athlete values are impossible.", n);
  return "";
}

}  // namespace

// Each player's record goes at 16 + i * kPlayerRecordSize, so player 2 starts at byte 152, and the
// two local-player fields follow at 288 and 292.
void EncodeSaveGame(const SaveGameRecord& rec, uint8_t out[kSaveGameSize]) {
  PutU32(out + 0, rec.size);
  PutU32(out + 4, static_cast<uint32_t>(rec.playMode));
  PutU32(out + 8, static_cast<uint32_t>(rec.eventIndex));
  PutU32(out + 12, static_cast<uint32_t>(rec.trainingEvent));
  for (int i = 0; i < kMaxPlayers; ++i) EncodePlayerRecord(rec.players[i], out + 16 + i * kPlayerRecordSize);
  PutU32(out + 288, static_cast<uint32_t>(rec.localPlayers[0]));
  PutU32(out + 292, static_cast<uint32_t>(rec.localPlayers[1]));
}

SaveGameError DecodeSaveGame(const uint8_t* data, size_t size, SaveGameRecord* out,
                             std::string* why) {
  std::string reason;
  SaveGameError error = kSaveOk;
  // A null pointer is refused as a wrong length, and the message shows the size that was passed.
  if (!data || size != kSaveGameSize) {
    error = kSaveWrongLength;
    reason = Format("The file is %d bytes long instead of %d.", static_cast<int>(size), kSaveGameSize);
  } else if (GetU32(data) != kSaveGameSize) {
    error = kSaveBadSizeField;
    reason = "The file is not a saved game of this version.";
  } else {
    int32_t mode = GetI32(data + 4), event = GetI32(data + 8), training = GetI32(data + 12);
    int32_t first = GetI32(data + 288), second = GetI32(data + 292);
    if (!InRange(mode, 0, 2)) {
      error = kSaveBadGameField;
      reason = "The kind of game is unknown.";
    } else if (!InRange(event, 1, 10)) {
      error = kSaveBadGameField;
      reason = "The number of the event is out of range.";
    } else if (!InRange(training, -1, 10)) {
      error = kSaveBadGameField;
      reason = "The training event is out of range.";
    } else if (!InRange(first, 0, kMaxPlayers - 1) || !InRange(second, -1, kMaxPlayers - 1) ||
               (mode == 1 && (second < 0 || second == first))) {
      error = kSaveBadGameField;
      reason = "The players at this machine are out of range.";
    } else {
      // The loop stops at the first player that fails, so the reason names only that one.
      for (int i = 0; i < kMaxPlayers && error == kSaveOk; ++i) {
        reason = CheckPlayer(data + 16 + i * kPlayerRecordSize, i);
        if (!reason.empty()) error = kSaveBadPlayer;
      }
      // The person flag is read from the record of localPlayers[0].
      if (error == kSaveOk && data[16 + first * kPlayerRecordSize + 15] != 1) {
        error = kSaveBadPlayer;
        reason = "The player at this machine is not a person.";
      }
    }
  }
  if (error != kSaveOk) {
    if (why) *why = reason;
    return error;
  }
  // Decoding into a local record means *out is assigned only after every check has passed.
  SaveGameRecord rec;
  rec.size = GetU32(data);
  rec.playMode = GetI32(data + 4);
  rec.eventIndex = GetI32(data + 8);
  rec.trainingEvent = GetI32(data + 12);
  for (int i = 0; i < kMaxPlayers; ++i) DecodePlayerRecord(data + 16 + i * kPlayerRecordSize, &rec.players[i]);
  rec.localPlayers[0] = GetI32(data + 288);
  rec.localPlayers[1] = GetI32(data + 292);
  if (out) *out = rec;
  if (why) why->clear();
  return kSaveOk;
}

SaveGameRecord SnapshotGame() {
  SaveGameRecord rec;
  rec.size = kSaveGameSize;
  rec.playMode = g_playMode;
  rec.eventIndex = g_eventIndex;
  rec.trainingEvent = g_trainingEvent;
  std::memcpy(rec.players, g_players, sizeof rec.players);
  rec.localPlayers[0] = g_localPlayers[0];
  rec.localPlayers[1] = g_localPlayers[1];
  return rec;
}

std::string SaveGamePath(int slot) {
  // No folder for the saves: none are kept, rather than in the working folder.
  if (slot < 0 || slot >= kSaveGameSlots || g_saveGamePath.GetLength() == 0) return "";
  // Slots 0..4 give "game0.dat" to "game4.dat", which fit in 16 bytes.
  char name[16];
  std::snprintf(name, sizeof name, "game%d.dat", slot);
  return JoinPath(g_saveGamePath.c_str(), name);
}

bool WriteSaveGame(int slot, const SaveGameRecord& rec) {
  std::string path = SaveGamePath(slot);
  if (path.empty()) return false;
  uint8_t bytes[kSaveGameSize];
  EncodeSaveGame(rec, bytes);
  return WriteFileAtomic(path, bytes, sizeof bytes);
}

SaveGameError ReadSaveGame(int slot, SaveGameRecord* out, std::string* why) {
  std::string path = SaveGamePath(slot);
  std::string bytes;
  std::string reason;
  // A longer file is still read (up to a limit), so that its length can be told.
  if (path.empty() || !ReadWholeFile(path, &bytes, 4096, &reason)) {
    // A missing path, or an errno of ENOENT after the failed read, counts as no saved game. Any
    // other failure is reported as unreadable, with the reader's own reason.
    if (path.empty() || errno == ENOENT) {
      if (why) *why = Format("There is no saved game number %d.", slot + 1);
      return kSaveMissing;
    }
    // The system's words for why may be long: they have a line of their own.
    if (why) *why = Format("Saved game number %d cannot be read\n(", slot + 1) + reason + ").";
    return kSaveUnreadable;
  }
  return DecodeSaveGame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, why);
}
