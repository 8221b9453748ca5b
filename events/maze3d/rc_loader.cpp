/*
 * Loads the maze's engine tables, level files, palettes, sprite blocks and pictures, either from
 * disk through the PKC reader or from a memory buffer, and refuses any file that fails a check.
 * Each loader opens its own RcFile over the same source, reads into local buffers, checks the
 * data, and only then copies it into the global tables or the given level. Sprite blocks are
 * chains of records, each a 4-byte header followed by a frame, closed by an end mark written after
 * the last record. The walkers at the end of the file step through that chain. Blocks handed back
 * come from RcAlloc and are the caller's to release with RcFree.
 */
#include "events/maze3d/rc_loader.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/debug.h"
#include "base/paths.h"
#include "base/pkc.h"
#include "events/maze3d/rc_format.h"
#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"

// A zero-byte request is raised to one byte, so an empty section still gets a non-null, zeroed
// block rather than looking like a failed allocation.
void* RcAlloc(uint32_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }
void RcFree(void* block) { std::free(block); }

namespace {

// One file being read, from the disk through the PKC reader or from memory:
// every read must deliver the whole count, and the first failure is reported
// with the file's path.
class RcFile {
 public:
  // With useMemory the path is kept only for messages, and reads come from the borrowed buffer.
  // Without it, a null path counts as a file that cannot be opened. A failure to open is reported
  // at once, so callers only need to check ok().
  RcFile(const char* path, const uint8_t* memory, size_t memorySize, bool useMemory)
      : path_(path ? path : "") {
    if (useMemory) {
      memory_ = memory;
      memorySize_ = memorySize;
      open_ = true;
    } else {
      file_ = path ? PkcOpen(path) : nullptr;
      open_ = file_ != nullptr;
    }
    if (!open_) Fail("cannot be opened");
  }
  // Only the PKC handle is closed; the memory buffer belongs to the loader and is never freed
  // here.
  ~RcFile() {
    if (file_) PkcClose(file_);
  }
  RcFile(const RcFile&) = delete;
  RcFile& operator=(const RcFile&) = delete;

  // Once anything has failed, every later Size, Read and Seek returns failure without printing
  // again, so a loader can chain calls and stop at the first false.
  bool ok() const { return open_ && !failed_; }
  // Returns -1 on a failed file, so a size comparison against it fails quietly because Fail has
  // already reported.
  int64_t Size() {
    if (!ok()) return -1;
    return file_ ? PkcGetSize(file_) : int64_t(memorySize_);
  }
  bool Read(void* buffer, int64_t count) {
    if (!ok()) return false;
    // The PKC reader takes an int32 count, so larger requests are refused before the cast.
    if (count < 0 || count > INT32_MAX) return Fail("a section is too large");
    if (file_) {
      if (PkcRead(file_, buffer, static_cast<int32_t>(count)) != count) return Fail("the file is short");
      return true;
    }
    // Seek never puts position_ past memorySize_, so this subtraction cannot wrap. With a 100-byte
    // buffer at position 90, a 20-byte read is refused and the position stays at 90.
    if (count > int64_t(memorySize_ - position_)) return Fail("the file is short");
    if (count) std::memcpy(buffer, memory_ + position_, size_t(count));
    position_ += size_t(count);
    return true;
  }
  // Offsets are from the start of the file. On disk the PKC seek must report the same offset back.
  // In memory, an offset equal to the size is allowed and leaves nothing to read.
  bool Seek(int64_t offset) {
    if (!ok()) return false;
    if (offset < 0 || offset > INT32_MAX) return Fail("an offset lies outside the file");
    if (file_) {
      if (PkcSeek(file_, static_cast<int32_t>(offset), 0) != offset) return Fail("an offset lies outside the file");
      return true;
    }
    if (offset > int64_t(memorySize_)) return Fail("an offset lies outside the file");
    position_ = size_t(offset);
    return true;
  }
  // Reports the refusal once; always false.
  bool Fail(const char* reason) {
    // Only the first reason is printed, so the message names the real cause rather than a later
    // consequence.
    if (!failed_) DebugPrintf("Maze file %s refused: %s", ShownPath(path_).c_str(), reason);
    failed_ = true;
    return false;
  }

 private:
  // The path is copied so the refusal message does not depend on the caller's string staying
  // alive.
  std::string path_;
  PkcFile* file_ = nullptr;
  const uint8_t* memory_ = nullptr;
  size_t memorySize_ = 0, position_ = 0;
  bool open_ = false;
  bool failed_ = false;
};

struct LevelHeader {
  uint32_t floorOffset, wallOffset, floorCount, wallCount;
};

// Only the magic, the 128 x 128 map and the 32-unit cells are checked here, plus a floor offset
// that does not fall inside the header. The callers compare the section offsets and counts against
// the file size themselves.
bool ReadLevelHeader(RcFile& f, LevelHeader* h) {
  uint8_t b[kRcLevelHeaderSize];
  if (!f.Read(b, sizeof b)) return false;
  if (GetLe32(b) != kRcLevelMagic) return f.Fail("not a level file");
  if (GetLe32(b + kRcLevelMapWidth) != 128 || GetLe32(b + kRcLevelMapHeight) != 128)
    return f.Fail("the map is not 128 x 128");
  if (GetLe16(b + kRcLevelCellWidth) != 32 || GetLe16(b + kRcLevelCellHeight) != 32)
    return f.Fail("the cells are not 32 units");
  h->floorOffset = GetLe32(b + kRcLevelFloorOffset);
  h->wallOffset = GetLe32(b + kRcLevelWallOffset);
  h->floorCount = GetLe32(b + kRcLevelFloorCount);
  h->wallCount = GetLe32(b + kRcLevelWallCount);
  if (h->floorOffset < uint32_t(kRcLevelHeaderSize)) return f.Fail("the floor offset lies in the header");
  return true;
}

// A map of 128 x 128 u16, every entry at most `limit`.
bool ReadMap(RcFile& f, uint16_t* map, uint32_t limit, const char* what) {
  // The map is written entry by entry, so a refusal leaves it half filled. This is why both
  // callers read into scratch storage rather than the level. The limit is inclusive: with a count
  // of 4, entry 4 passes and 5 is refused.
  std::vector<uint8_t> b(kRcMapBytes);
  if (!f.Read(b.data(), kRcMapBytes)) return false;
  for (int i = 0; i < kMazeMapEntries; ++i) {
    map[i] = GetLe16(&b[size_t(i) * 2]);
    if (map[i] > limit) return f.Fail(what);
  }
  return true;
}

// World coordinates run from 0 up to, but not including, kMazeWorldSize.
bool InWorld(int32_t v) { return v >= 0 && v < kMazeWorldSize; }

// The gap holds the magic at offset 0, the zone count at 4 and the monster count at 8, then
// fixed-size tables. Every slot of both output arrays is rewritten, and slots past the counts are
// reset.
bool ParseZones(RcFile& f, const uint8_t* gap, MazeLevel* out) {
  // A level without a table of its own (the gap holds anything else) takes
  // the zones and monster places the game keeps for its level number.
  out->zoneTable = GetLe32(gap) == kRcZoneMagic ? 1 : 0;
  if (!out->zoneTable) {
    out->zoneCount = out->monsterCount = 0;
    // An object id of -1 marks an empty place in a zone's list.
    for (MazeZoneRecord& r : out->zones) r = MazeZoneRecord{0, 0, 0, 0, 0, {-1, -1, -1, -1}};
    for (MazeMonsterPlace& p : out->monsters) p = MazeMonsterPlace{};
    return true;
  }
  // Counts larger than the slot arrays are refused, so the used slots always fit in out->zones and
  // out->monsters.
  const uint32_t zones = GetLe32(gap + 4), monsters = GetLe32(gap + 8);
  if (zones > uint32_t(kRcZoneRecords) || monsters > uint32_t(kRcMonsterRecords))
    return f.Fail("too many zones or monsters");
  out->zoneCount = zones;
  for (int k = 0; k < kRcZoneRecords; ++k) {
    const uint8_t* z = gap + kRcZoneTableOffset + k * kRcZoneRecordSize;
    MazeZoneRecord& r = out->zones[k];
    r = MazeZoneRecord{};
    for (int m = 0; m < 4; ++m) r.objectId[m] = -1;
    // Unused slots are still cleared above, so they carry no ids from the file.
    if (uint32_t(k) >= zones) continue;
    r.used = 1;
    r.x1 = int32_t(GetLe32(z));
    r.y1 = int32_t(GetLe32(z + 4));
    r.x2 = int32_t(GetLe32(z + 8));
    r.y2 = int32_t(GetLe32(z + 12));
    if (!InWorld(r.x1) || !InWorld(r.y1) || !InWorld(r.x2) || !InWorld(r.y2) || r.x1 > r.x2 ||
        r.y1 > r.y2)
      return f.Fail("a zone lies outside the world");
    // Every id is range-checked, but after the first -1 the later ids are forced to -1. The list
    // {5, -1, 7, 8} is kept as {5, -1, -1, -1}.
    bool ended = false;
    for (int m = 0; m < 4; ++m) {
      const int32_t id = int32_t(GetLe32(z + 16 + 4 * m));
      if (id != -1 && (id < kMazeFirstMonster || id > kMazeLastMonster))
        return f.Fail("a zone names an object that is not a monster");
      ended = ended || id == -1;
      r.objectId[m] = ended ? -1 : id;
    }
  }
  out->monsterCount = monsters;
  for (int k = 0; k < kRcMonsterRecords; ++k) {
    const uint8_t* m = gap + kRcMonsterTableOffset + k * kRcMonsterRecordSize;
    MazeMonsterPlace& p = out->monsters[k];
    p = MazeMonsterPlace{};
    if (uint32_t(k) >= monsters) continue;
    p.heading = int32_t(GetLe32(m));
    p.x = int32_t(GetLe32(m + 4));
    p.y = int32_t(GetLe32(m + 8));
    if (p.heading < 0 || p.heading >= kMazeTurn) return f.Fail("a monster's heading is out of range");
    // A monster must stand at least one kMazeCellSize in from every edge of the world, on both
    // axes.
    if (p.x < kMazeCellSize || p.x >= kMazeWorldSize - kMazeCellSize || p.y < kMazeCellSize ||
        p.y >= kMazeWorldSize - kMazeCellSize)
      return f.Fail("a monster stands outside the world");
  }
  return true;
}

// This deleter lets Block return memory through RcFree, pairing it with RcAlloc. Loaders release()
// the block only on success, so every early return frees it.
template <typename T>
struct Freer {
  void operator()(T* p) const { RcFree(p); }
};
using Block = std::unique_ptr<uint8_t, Freer<uint8_t>>;

}  // namespace

// The engine file has a fixed size and a header, then little-endian int32s: kRcAngleTableCount
// angle tables of kMazeTurn entries each, followed by the wall step table.
bool RcLoader::LoadData(const char* path) {
  RcFile f(path, memory_, memorySize_, useMemory_);
  if (!f.ok()) return false;
  // The size is checked before any read, so a file of the wrong length is refused without touching
  // the tables.
  if (f.Size() != kRcEngineFileSize) return f.Fail("the engine file is not 80428 bytes");
  uint8_t h[kRcEngineHeaderSize];
  if (!f.Read(h, sizeof h)) return false;
  if (GetLe32(h) != kRcEngineMagic) return f.Fail("not an engine file");
  if (GetLe32(h + 4) != kRcEngineVersion || GetLe32(h + 8) != kRcEngineColumns)
    return f.Fail("the engine file is of another kind");
  // Everything is read and checked before any table changes, so that a bad
  // file leaves the tables as they were.
  std::vector<uint8_t> raw(size_t(kRcEngineFileSize - kRcEngineHeaderSize));
  if (!f.Read(raw.data(), int64_t(raw.size()))) return false;
  std::vector<int32_t> values(raw.size() / 4);
  for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(GetLe32(&raw[i * 4]));
  const int32_t* angle[8];
  for (int t = 0; t < kRcAngleTableCount; ++t) angle[t] = values.data() + size_t(t) * kMazeTurn;
  const int32_t* steps = values.data() + size_t(kRcAngleTableCount) * kMazeTurn;
  // CheckEngineTables returns a reason string for bad tables or null; only on null are the globals
  // overwritten.
  if (const char* why = CheckEngineTables(angle, steps)) return f.Fail(why);
  for (int t = 0; t < kRcAngleTableCount; ++t)
    std::memcpy(g_rcAngleTables[t], angle[t], sizeof(int32_t) * kMazeTurn);
  std::memcpy(g_wallStepTable, steps, sizeof g_wallStepTable);
  return true;
}

// The old wall textures are freed first, so after any refusal the level has no wall textures and a
// count of 0. Its maps, zones and monsters keep their previous values.
bool RcLoader::LoadTextures(const char* path, MazeLevel* level) {
  RcFree(level->wallTextures);
  level->wallTextures = nullptr;
  level->wallTextureCount = 0;
  RcFile f(path, memory_, memorySize_, useMemory_);
  LevelHeader h{};
  if (!ReadLevelHeader(f, &h)) return false;
  // The exit door's stages take wall textures 0 to 35; a level with fewer
  // shows the missing stages with its first texture.
  if (h.wallCount < 1 || h.wallCount > kRcMaxWallTextures) return f.Fail("the wall texture count is out of range");
  // The gap follows the header directly in the file, so it is read without a seek.
  std::vector<uint8_t> gap(kRcLevelGapSize);
  if (!f.Read(gap.data(), kRcLevelGapSize)) return false;
  auto extras = std::make_unique<MazeLevel>();
  if (!ParseZones(f, gap.data(), extras.get())) return false;
  // The wall section's position is worked out as kRcLevelFirstSection plus the wall offset minus
  // the floor offset. With values of 2000, 5000 and 3000 the seek goes to 4000. The sum is 64-bit,
  // so a wall offset below the floor offset gives a negative position, which the next check
  // refuses.
  const int64_t wallSection = int64_t(kRcLevelFirstSection) + int64_t(h.wallOffset) - int64_t(h.floorOffset);
  const int64_t textureBytes = int64_t(h.wallCount) * kRcWallTextureBytes;
  // The two wall maps and every texture must fit inside the file before seeking.
  if (wallSection < kRcLevelHeaderSize || wallSection + 2 * kRcMapBytes + textureBytes > f.Size())
    return f.Fail("the wall section lies outside the file");
  if (!f.Seek(wallSection)) return false;
  if (!ReadMap(f, extras->xWalls, h.wallCount, "an x-wall names a texture the file lacks") ||
      !ReadMap(f, extras->yWalls, h.wallCount, "a y-wall names a texture the file lacks"))
    return false;
  // The texture block is only allocated once both maps have passed.
  Block textures(static_cast<uint8_t*>(RcAlloc(uint32_t(textureBytes))));
  if (!textures) return f.Fail("out of memory");
  if (!f.Read(textures.get(), textureBytes)) return false;
  // Nothing in the level changes until every read has succeeded.
  std::memcpy(level->xWalls, extras->xWalls, sizeof level->xWalls);
  std::memcpy(level->yWalls, extras->yWalls, sizeof level->yWalls);
  level->zoneTable = extras->zoneTable;
  level->zoneCount = extras->zoneCount;
  std::memcpy(level->zones, extras->zones, sizeof level->zones);
  level->monsterCount = extras->monsterCount;
  std::memcpy(level->monsters, extras->monsters, sizeof level->monsters);
  level->wallTextures = textures.release();
  level->wallTextureCount = h.wallCount;
  return true;
}

// Unlike wall textures, the floor count may be zero. All map entries must then be 0, and RcAlloc
// still returns a one-byte block.
bool RcLoader::LoadFloor(const char* path, MazeLevel* level) {
  RcFree(level->floorTextures);
  level->floorTextures = nullptr;
  level->floorTextureCount = 0;
  RcFile f(path, memory_, memorySize_, useMemory_);
  LevelHeader h{};
  if (!ReadLevelHeader(f, &h)) return false;
  if (h.floorCount > kRcMaxFloorTextures) return f.Fail("the floor texture count is out of range");
  const int64_t textureBytes = int64_t(h.floorCount) * kRcFloorTextureBytes;
  if (int64_t(h.floorOffset) + kRcMapBytes + textureBytes > f.Size())
    return f.Fail("the floor section lies outside the file");
  // Here the floor offset is used directly as the file position.
  if (!f.Seek(h.floorOffset)) return false;
  std::vector<uint16_t> map(kMazeMapEntries);
  if (!ReadMap(f, map.data(), h.floorCount, "the floor map names a texture the file lacks")) return false;
  Block textures(static_cast<uint8_t*>(RcAlloc(uint32_t(textureBytes))));
  if (!textures) return f.Fail("out of memory");
  if (!f.Read(textures.get(), textureBytes)) return false;
  std::memcpy(level->floorMap, map.data(), sizeof level->floorMap);
  level->floorTextures = textures.release();
  level->floorTextureCount = h.floorCount;
  return true;
}

// Follows the .bmp layout: a 14-byte file header, then a 40-byte info header whose bit count at
// offset 14 must be 8. The 256 four-byte colour entries come right after. The palette is written
// only after the whole table is read.
bool RcLoader::LoadBmpPalette(const char* path, uint8_t palette[1024]) {
  RcFile f(path, memory_, memorySize_, useMemory_);
  uint8_t fileHeader[14], info[40];
  if (!f.Read(fileHeader, sizeof fileHeader)) return false;
  if (GetLe16(fileHeader) != 19778) return f.Fail("not a .bmp picture");
  if (!f.Read(info, sizeof info)) return false;
  if (GetLe32(info) != 40 || GetLe16(info + 14) != 8) return f.Fail("not an 8-bit picture");
  uint8_t table[1024];
  if (!f.Read(table, sizeof table)) return false;
  std::memcpy(palette, table, sizeof table);
  return true;
}

// Only the magic is checked; the 1024-byte colour table is read from kRcSecrHeaderSize.
bool RcLoader::LoadSecrPalette(const char* path, uint8_t palette[1024]) {
  RcFile f(path, memory_, memorySize_, useMemory_);
  uint8_t h[12];
  if (!f.Read(h, sizeof h)) return false;
  if (GetLe32(h) != kRcSecrMagic) return f.Fail("not an engine sprite file");
  uint8_t table[1024];
  if (!f.Seek(kRcSecrHeaderSize) || !f.Read(table, sizeof table)) return false;
  std::memcpy(palette, table, sizeof table);
  return true;
}

// Reads the records from kRcSecrRecordsOffset up to the header's total size. Four spare bytes are
// allocated for the end mark. Each record's frame must pass RcCheckFrame, and together the records
// must fill the area exactly. With 100 bytes, records of 40 and 52 bytes end at 44 and 100, giving
// a count of 2. A second record of 53 bytes is refused.
uint8_t* RcLoader::LoadSpriteRle(const char* path, uint32_t* recordCount) {
  RcFile f(path, memory_, memorySize_, useMemory_);
  uint8_t h[12];
  if (!f.Read(h, sizeof h)) return nullptr;
  if (GetLe32(h) != kRcSecrMagic) return f.Fail("not an engine sprite file"), nullptr;
  const uint32_t total = GetLe32(h + kRcSecrTotalField);
  // The total must leave room for at least one record header after the offset.
  if (total < uint32_t(kRcSecrRecordsOffset) + 4 || total > kRcMaxSpriteFileBytes)
    return f.Fail("the total size is out of range"), nullptr;
  if (int64_t(total) > f.Size()) return f.Fail("the file is shorter than its total size"), nullptr;
  const uint32_t bytes = total - kRcSecrRecordsOffset;
  Block block(static_cast<uint8_t*>(RcAlloc(bytes + 4)));
  if (!block) return f.Fail("out of memory"), nullptr;
  if (!f.Seek(kRcSecrRecordsOffset) || !f.Read(block.get(), bytes)) return nullptr;
  uint32_t count = 0;
  for (uint32_t at = 0; at < bytes; ++count) {
    if (bytes - at < 4) return f.Fail("a frame record is cut off"), nullptr;
    const uint32_t n = RcRecordBytes(block.get() + at);
    // Comparing against bytes - at - 4 rather than adding avoids overflow for a huge length.
    if (n > bytes - at - 4) return f.Fail("a frame runs past the end of the file"), nullptr;
    if (const char* why = RcCheckFrame(block.get() + at + 4, n)) return f.Fail(why), nullptr;
    at += 4 + n;
  }
  // The end mark lets RcNextRecord, RcRecordCount and the other walkers stop without knowing the
  // count. The count itself is optional.
  PutLe32(block.get() + bytes, kRcBlockEndMark);
  if (recordCount) *recordCount = count;
  return block.release();
}

// Reads an uncompressed 8-bit .bmp whose pixels start at the fixed kRcBmpPixelOffset, not at any
// offset named in its header. The result is a caller-owned block of w * h bytes, top row first.
// The picture height is given back as a positive number.
uint8_t* RcLoader::LoadBmpPixels(const char* path, int32_t* width, int32_t* height) {
  RcFile f(path, memory_, memorySize_, useMemory_);
  uint8_t fileHeader[14], info[40];
  if (!f.Read(fileHeader, sizeof fileHeader) || !f.Read(info, sizeof info)) return nullptr;
  if (GetLe16(fileHeader) != 19778) return f.Fail("not a .bmp picture"), nullptr;
  const int32_t w = int32_t(GetLe32(info + 4)), hRaw = int32_t(GetLe32(info + 8));
  if (GetLe32(info) != 40 || GetLe16(info + 14) != 8 || GetLe32(info + 16) != 0)
    return f.Fail("not an uncompressed 8-bit picture"), nullptr;
  // A height of INT32_MIN is refused because its negation below would overflow.
  if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN) return f.Fail("the picture has no size"), nullptr;
  const int32_t h = hRaw < 0 ? -hRaw : hRaw;
  if (int64_t(w) * h > kRcMaxPicturePixels) return f.Fail("the picture is too large"), nullptr;
  // The maze's pictures keep their rows at exactly the width, with none of
  // the padding to four bytes that other .bmp files have.
  if (int64_t(kRcBmpPixelOffset) + int64_t(w) * h > f.Size()) return f.Fail("the file is short"), nullptr;
  Block pixels(static_cast<uint8_t*>(RcAlloc(uint32_t(w) * uint32_t(h))));
  if (!pixels) return f.Fail("out of memory"), nullptr;
  if (!f.Seek(kRcBmpPixelOffset) || !f.Read(pixels.get(), int64_t(w) * h)) return nullptr;
  if (hRaw > 0) {
    // Bottom row first in the file: the block is top row first.
    std::vector<uint8_t> row(static_cast<size_t>(w));
    // Rows are swapped in pairs from both ends. With a height of 5, rows 0 and 4 swap, then rows 1
    // and 3, and row 2 stays.
    for (int32_t r = 0; r < h / 2; ++r) {
      uint8_t* top = pixels.get() + size_t(r) * w;
      uint8_t* bottom = pixels.get() + size_t(h - 1 - r) * w;
      std::memcpy(row.data(), top, size_t(w));
      std::memcpy(top, bottom, size_t(w));
      std::memcpy(bottom, row.data(), size_t(w));
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return pixels.release();
}

// Width must match exactly. Height must match exactly unless minHeight is set, which also accepts
// a taller picture; the returned block then holds every row. This function prints its own refusal
// because no RcFile exists here.
uint8_t* RcLoader::LoadPicture(const char* path, int32_t width, int32_t height, bool minHeight) {
  int32_t w = 0, h = 0;
  uint8_t* pixels = LoadBmpPixels(path, &w, &h);
  if (!pixels) return nullptr;
  if (w != width || (minHeight ? h < height : h != height)) {
    DebugPrintf("Maze file %s refused: the picture is %dx%d, not %dx%d", ShownPath(path).c_str(), w, h, width, height);
    RcFree(pixels);
    return nullptr;
  }
  return pixels;
}

// Returns a new caller-owned block with its rows in reverse order; the input is not changed. A
// negative height is taken by its size, and a bad size or a null block gives null.
uint8_t* RcLoader::FlipRows(int32_t width, int32_t height, const uint8_t* block) {
  if (height < 0) height = -height;
  if (width <= 0 || int64_t(width) * height > kRcMaxPicturePixels || !block) return nullptr;
  auto* out = static_cast<uint8_t*>(RcAlloc(uint32_t(width) * uint32_t(height)));
  if (!out) return nullptr;
  for (int32_t i = 0; i < height; ++i)
    std::memcpy(out + size_t(i) * width, block + size_t(height - 1 - i) * width, size_t(width));
  return out;
}

// Index 0 is left unchanged. The shift wraps modulo 256, so a shift downward works too: from 48 to
// 16 the delta is 224, and 60 becomes 28.
void RcLoader::ShiftColours(uint8_t from, uint8_t to, uint8_t* block, uint32_t count) {
  const uint8_t delta = uint8_t(to - from);
  for (uint32_t i = 0; i < count; ++i)
    if (block[i]) block[i] = uint8_t(block[i] + delta);
}

// Only the first three bytes of each four-byte entry are copied, so the destination's fourth bytes
// stay as they were. The copy stops at index 255 on either side: starting at source 250 with a
// count of 10, only 6 entries are copied.
void RcLoader::CopyPaletteRange(const uint8_t* source, uint8_t* destination, uint8_t sourceStart,
                                uint8_t destinationStart, uint8_t count) {
  for (int i = 0; i < count; ++i) {
    const int s = sourceStart + i, d = destinationStart + i;
    if (s > 255 || d > 255) break;
    std::memcpy(destination + d * 4, source + s * 4, 3);
  }
}

// Walks each frame the way RcCheckFrame does, using each column's length word and then its codes.
// Only the texels of literal runs are shifted, and zero texels inside a run are shifted too. It
// stops after recordCount records or at the end mark. Each column's codes are kept inside both its
// end and the frame.
void RcLoader::ShiftSpriteColours(uint8_t from, uint8_t to, uint8_t* records, uint32_t recordCount) {
  const uint8_t delta = uint8_t(to - from);
  uint8_t* rec = records;
  for (uint32_t r = 0; r < recordCount && !RcIsBlockEnd(rec); ++r) {
    const uint32_t n = RcRecordBytes(rec);
    uint8_t* frame = rec + 4;
    uint32_t p = 0;
    for (int col = 0; col < kRcSpriteSize && p + 2 <= n; ++col) {
      const uint32_t end = p + 2 + (GetLe16(frame + p) & kRcCodeCountMask);
      p += 2;
      while (p + 2 <= end && end <= n) {
        const uint16_t w = GetLe16(frame + p);
        p += 2;
        // Codes other than literals carry no texel bytes, so only the code word is passed over.
        if ((w & 0xE000) != kRcCodeLiteral) continue;
        const uint32_t k = w & kRcCodeCountMask;
        for (uint32_t i = 0; i < k && p < end; ++i, ++p) frame[p] = uint8_t(frame[p] + delta);
      }
      p = end;
    }
    rec += 4 + n;
  }
}

// Stepping from the last record, or from the end mark, returns the same record. This makes
// RcRecordAt stop at the last record for any index past it.
const uint8_t* RcNextRecord(const uint8_t* record) {
  if (RcIsBlockEnd(record)) return record;
  const uint8_t* next = record + 4 + RcRecordBytes(record);
  return RcIsBlockEnd(next) ? record : next;
}

const uint8_t* RcRecordAt(const uint8_t* record, int index) {
  for (int i = 0; i < index; ++i) record = RcNextRecord(record);
  return record;
}

// Counts by walking until the end mark, so the block must carry one, as LoadSpriteRle's blocks do.
uint32_t RcRecordCount(const uint8_t* block) {
  uint32_t count = 0;
  if (!block) return 0;
  for (const uint8_t* r = block; !RcIsBlockEnd(r); r += 4 + RcRecordBytes(r)) ++count;
  return count;
}

// Fills poses[0..count) with records first, first + recordsPerPose, and so on. For first 2, count
// 3 and 4 records per pose, it picks records 2, 6 and 10, and the block needs at least 14 records.
bool RcWalkPoses(const uint8_t* block, int first, int count, int recordsPerPose, const uint8_t** poses) {
  if (!block || first < 0 || count < 0 || recordsPerPose < 1) return false;
  if (int64_t(first) + int64_t(count) * recordsPerPose > RcRecordCount(block)) return false;
  const uint8_t* r = RcRecordAt(block, first);
  for (int p = 0; p < count; ++p) {
    poses[p] = r;
    r = RcRecordAt(r, recordsPerPose);
  }
  return true;
}

// A frame is exactly kRcSpriteSize columns. Each column is a length word using only the count
// bits, followed by that many bytes of codes. A literal code is followed by k texel bytes, a skip
// code by none, and any other code is refused. Each column's skips and literals together cover at
// most kRcSpriteSize rows. p never passes n, so the n - p tests cannot wrap. Returns a reason
// string, or nullptr for a good frame.
const char* RcCheckFrame(const uint8_t* frame, uint32_t n) {
  uint32_t p = 0;
  for (int col = 0; col < kRcSpriteSize; ++col) {
    if (n - p < 2) return "a frame has fewer than 128 columns";
    const uint16_t length = GetLe16(frame + p);
    if (length & ~kRcCodeCountMask) return "a column's length word is damaged";
    p += 2;
    if (length > n - p) return "a column runs past its frame";
    const uint32_t end = p + length;
    uint32_t texels = 0;
    while (p < end) {
      if (end - p < 2) return "a column's codes are cut off";
      const uint16_t w = GetLe16(frame + p);
      p += 2;
      const uint32_t k = w & kRcCodeCountMask;
      if ((w & 0xE000) == kRcCodeLiteral) {
        if (k > end - p) return "a column's texels run past its codes";
        p += k;
      } else if ((w & 0xE000) != kRcCodeSkip) {
        return "a column holds an unknown code";
      }
      texels += k;
      if (texels > uint32_t(kRcSpriteSize)) return "a column is taller than 128 texels";
    }
  }
  if (p != n) return "a frame has bytes after its 128 columns";
  return nullptr;
}

// texels is zeroed first, so skipped rows and rows after the column's last code stay 0. Earlier
// columns are passed over by their length words alone. False is returned for the end mark, a
// column index outside 0..kRcSpriteSize-1, a damaged length, or an empty column. For a skip of 10
// followed by a literal of 3, rows 10 to 12 are filled.
bool RcDecodeColumn(const uint8_t* record, int t, uint8_t* texels) {
  std::memset(texels, 0, kRcSpriteSize);
  if (RcIsBlockEnd(record) || t < 0 || t >= kRcSpriteSize) return false;
  const uint32_t n = RcRecordBytes(record);
  const uint8_t* frame = record + 4;
  uint32_t p = 0;
  for (int col = 0; col < t; ++col) {
    if (n - p < 2) return false;
    p += 2 + (GetLe16(frame + p) & kRcCodeCountMask);
    if (p > n) return false;
  }
  if (n - p < 2) return false;
  const uint32_t length = GetLe16(frame + p) & kRcCodeCountMask;
  p += 2;
  if (length == 0 || length > n - p) return false;
  const uint32_t end = p + length;
  int row = 0;
  while (end - p >= 2 && row < kRcSpriteSize) {
    const uint16_t w = GetLe16(frame + p);
    p += 2;
    if (w < kRcCodeSkip) break;
    uint32_t k = w & kRcCodeCountMask;
    if ((w & 0xE000) == kRcCodeSkip) {
      row += int(k);
      continue;
    }
    // A literal run longer than what is left of the column is cut to the column's end, and rows
    // past kRcSpriteSize are dropped below.
    if (k > end - p) k = end - p;
    for (uint32_t i = 0; i < k; ++i, ++p)
      if (row < kRcSpriteSize) texels[row++] = frame[p];
  }
  return true;
}
