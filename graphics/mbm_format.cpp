/*
 * Reads and writes the fixed-size little-endian records of an .mbm file and validates a whole
 * file's directory through the Source interface. ReadLayout reads the trailer first, from the last
 * 16 bytes, for the frame count and flags. It then walks the file once from just after the magic:
 * the optional shared palette, then for each frame its entry, name, header, optional own palette
 * and pixels, each frame starting where the previous one ended. Every size taken from the file is
 * checked against the bytes left before the trailer before it is used, so a FrameLayout only names
 * ranges inside the file. Each Decode function reads the same field offsets its Encode function
 * writes, so an encoded record decodes to the same fields.
 */
#include "graphics/mbm_format.h"

#include <cstring>

#include "base/byte_order.h"

namespace mbm {
namespace {

constexpr auto Get16 = GetLe16;
constexpr auto Get32 = GetLe32;
constexpr auto Put16 = PutLe16;
constexpr auto Put32 = PutLe32;

}  // namespace

// Fails on any range not wholly inside the buffer. Comparing n with size_ - offset only after
// offset <= size_ is known cannot wrap, where offset + n could. A zero-length read at offset size_
// succeeds without touching the buffer.
bool MemorySource::ReadAt(uint64_t offset, void* buffer, size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  if (n) std::memcpy(buffer, data_ + offset, n);
  return true;
}

// Width, height and resolutions are signed, so a stored height of 0xFFFFFFF0 decodes to -16, a
// frame stored top-down.
BitmapHeader DecodeHeader(const uint8_t* p) {
  BitmapHeader h;
  h.size = Get32(p);
  h.width = static_cast<int32_t>(Get32(p + 4));
  h.height = static_cast<int32_t>(Get32(p + 8));
  h.planes = Get16(p + 12);
  h.bitCount = Get16(p + 14);
  h.compression = Get32(p + 16);
  h.sizeImage = Get32(p + 20);
  h.xPelsPerMeter = static_cast<int32_t>(Get32(p + 24));
  h.yPelsPerMeter = static_cast<int32_t>(Get32(p + 28));
  h.clrUsed = Get32(p + 32);
  h.clrImportant = Get32(p + 36);
  return h;
}

void EncodeHeader(const BitmapHeader& h, uint8_t* p) {
  Put32(p, h.size);
  Put32(p + 4, static_cast<uint32_t>(h.width));
  Put32(p + 8, static_cast<uint32_t>(h.height));
  Put16(p + 12, h.planes);
  Put16(p + 14, h.bitCount);
  Put32(p + 16, h.compression);
  Put32(p + 20, h.sizeImage);
  Put32(p + 24, static_cast<uint32_t>(h.xPelsPerMeter));
  Put32(p + 28, static_cast<uint32_t>(h.yPelsPerMeter));
  Put32(p + 32, h.clrUsed);
  Put32(p + 36, h.clrImportant);
}

// The frame count is a 16-bit field, so a file holds at most 65535 frames.
Trailer DecodeTrailer(const uint8_t* p) {
  Trailer t;
  t.word0 = Get32(p);
  t.word4 = Get32(p + 4);
  t.frameCount = Get16(p + 8);
  t.unused = Get16(p + 10);
  t.flags = Get32(p + 12);
  return t;
}

void EncodeTrailer(const Trailer& t, uint8_t* p) {
  Put32(p, t.word0);
  Put32(p + 4, t.word4);
  Put16(p + 8, t.frameCount);
  Put16(p + 10, t.unused);
  Put32(p + 12, t.flags);
}

// The name length is the single byte at offset 9, so a frame name is at most 255 bytes.
DirectoryEntry DecodeEntry(const uint8_t* p) {
  DirectoryEntry e;
  e.offset = Get32(p);
  e.size = Get32(p + 4);
  e.unused = p[8];
  e.nameLength = p[9];
  e.unused2 = Get16(p + 10);
  return e;
}

void EncodeEntry(const DirectoryEntry& e, uint8_t* p) {
  Put32(p, e.offset);
  Put32(p + 4, e.size);
  p[8] = e.unused;
  p[9] = e.nameLength;
  Put16(p + 10, e.unused2);
}

// Checks run from structure to kind, so an impossible header is reported as kSpriteErrBadHeader
// even when its compression is also unknown. The pixel limit is inclusive: 4096 x 4096 equals
// kMaxFramePixels and passes, while 4096 x 4097 is refused. 'MICR', 'RECT', run-length frames of
// other than 8 bits and raw frames of other bit counts all return kSpriteErrUnsupported.
uint32_t CheckHeader(const BitmapHeader& h) {
  if (h.size != kHeaderSize) return kSpriteErrBadHeader;
  if (h.width <= 0 || h.width > kMaxFrameSide) return kSpriteErrBadHeader;
  if (h.height == 0 || h.height < -kMaxFrameSide || h.height > kMaxFrameSide) return kSpriteErrBadHeader;
  if (static_cast<int64_t>(h.width) * AbsHeight(h.height) > kMaxFramePixels) return kSpriteErrBadHeader;
  if (h.compression == kCompressionRaw) {
    switch (h.bitCount) {
      case 1: case 4: case 8: case 16: case 24: case 32: return kSpriteOk;
      default: return kSpriteErrUnsupported;
    }
  }
  if (h.compression == kCompressionTrle && h.bitCount == 8) return kSpriteOk;
  return kSpriteErrUnsupported;
}

// out is reset first, so an early return leaves an empty Layout rather than a half-filled one. The
// magic is tested before the length: a file under 2 bytes or not starting with "MB" gives
// kSpriteErrBadMagic, and a correct magic with no room for a trailer gives kSpriteErrTruncated.
uint32_t ReadLayout(Source& src, Layout* out) {
  *out = Layout{};
  const uint64_t size = src.Size();
  uint8_t magic[2];
  if (size < 2) return kSpriteErrBadMagic;
  if (!src.ReadAt(0, magic, 2)) return src.LastError();
  if (magic[0] != 'M' || magic[1] != 'B') return kSpriteErrBadMagic;
  if (size < 2 + kTrailerSize) return kSpriteErrTruncated;

  // The trailer's count and shared-palette flag decide how the bytes after the magic are split.
  // All later checks measure against trailerAt, so no frame may run into the trailer.
  const uint64_t trailerAt = size - kTrailerSize;
  uint8_t tb[kTrailerSize];
  if (!src.ReadAt(trailerAt, tb, sizeof tb)) return src.LastError();
  Layout layout;
  layout.trailer = DecodeTrailer(tb);
  layout.sharedPalette = (layout.trailer.flags & kFlagSharedPalette) != 0;
  const uint32_t count = layout.trailer.frameCount;

  uint64_t pos = 2;
  if (layout.sharedPalette) {
    if (trailerAt - pos < kPaletteSize) return kSpriteErrTruncated;
    layout.palette.resize(kPaletteSize);
    if (!src.ReadAt(pos, layout.palette.data(), kPaletteSize)) return src.LastError();
    pos += kPaletteSize;
  }
  // A sprite of no frames is a well-formed file: it opens without error and
  // has nothing to draw.
  if (count == 0) {
    *out = std::move(layout);
    return kSpriteOk;
  }
  // Every frame needs at least its entry and a header, so a count that cannot
  // fit is refused before anything is allocated for it.
  if ((trailerAt - pos) / (kEntrySize + kHeaderSize) < count) return kSpriteErrTruncated;
  // With 120 bytes between pos and the trailer, the bound above gives 120 / 52 = 2, so a count of
  // 3 is refused before any frames are allocated.
  layout.frames.resize(count);

  for (uint32_t i = 0; i < count; ++i) {
    FrameLayout& f = layout.frames[i];
    // pos starts at or below trailerAt and each frame's end is held at or below it by the size
    // check below, so this subtraction cannot wrap.
    if (trailerAt - pos < kEntrySize) return kSpriteErrTruncated;
    uint8_t eb[kEntrySize];
    if (!src.ReadAt(pos, eb, sizeof eb)) return src.LastError();
    f.entry = DecodeEntry(eb);
    // The data follows its entry directly; an offset elsewhere would make a
    // sequential reader and a seeking reader see different frames.
    if (f.entry.offset != pos + kEntrySize) return kSpriteErrBadDirectory;
    // At this point offset is pos + 12 and no more than trailerAt, so the subtraction is safe. The
    // frame's data must end at or before the trailer.
    if (f.entry.size > trailerAt - f.entry.offset) return kSpriteErrBadDirectory;

    // The name and the header must both lie inside the frame's data before the header is read.
    if (f.entry.size < uint64_t{f.entry.nameLength} + kHeaderSize) return kSpriteErrBadHeader;
    f.headerOffset = f.entry.offset + f.entry.nameLength;
    uint8_t hb[kHeaderSize];
    if (!src.ReadAt(f.headerOffset, hb, sizeof hb)) return src.LastError();
    f.header = DecodeHeader(hb);
    const uint32_t check = CheckHeader(f.header);
    // Only an impossible header fails the whole file. kSpriteErrUnsupported is kept in the frame
    // so the other frames stay readable, and a good header stores 0.
    if (check == kSpriteErrBadHeader) return check;
    f.unsupported = check;
    // Only a palettised frame of a file without a shared palette stores one.
    const bool ownPalette = !layout.sharedPalette && IsPalettised(f.header);
    const uint64_t fixed = uint64_t{f.entry.nameLength} + kHeaderSize + (ownPalette ? kPaletteSize : 0);
    // fixed can exceed the earlier bound by the 1024-byte own palette, hence this second test.
    if (f.entry.size < fixed) return kSpriteErrBadHeader;
    f.paletteOffset = ownPalette ? f.headerOffset + kHeaderSize : 0;
    f.pixelOffset = f.headerOffset + kHeaderSize + (ownPalette ? kPaletteSize : 0);
    const uint64_t available = f.entry.size - fixed;
    // Raw pixel bytes are derived from width, bit count and rows; sizeImage is ignored, and any
    // bytes past the rows are left unread.
    if (f.header.compression == kCompressionRaw) {
      // Rows of a bit count that cannot be drawn are not read at all.
      const uint64_t need =
          f.unsupported ? 0 : uint64_t{DibRowBytes(f.header.width, f.header.bitCount)} * AbsHeight(f.header.height);
      if (need > available) return kSpriteErrBadHeader;
      f.pixelBytes = static_cast<uint32_t>(need);
    } else if (f.header.compression == kCompressionTrle) {
      // A run-length frame has at least the two end-of-row bytes of each row.
      if (f.header.sizeImage > available || f.header.sizeImage < 2u * static_cast<uint32_t>(AbsHeight(f.header.height)))
        return kSpriteErrBadHeader;
      f.pixelBytes = f.header.sizeImage;
    } else {
      // Frames of other compressions are never decoded, but sizeImage is still held within the
      // frame's data so that pixelOffset + pixelBytes stays inside the file.
      if (f.header.sizeImage > available) return kSpriteErrBadHeader;
      f.pixelBytes = f.header.sizeImage;
    }
    // The next entry must start right after this frame's data, which the offset rule above then
    // enforces.
    pos = uint64_t{f.entry.offset} + f.entry.size;
  }
  *out = std::move(layout);
  return kSpriteOk;
}

}  // namespace mbm
