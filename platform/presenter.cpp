/*
 * Turns the game's frames, 8-bit indexed with a 256-entry palette or 16-bit RGB555/RGB565, into
 * 0x00RRGGBB pixels and can save them as a PNG. PresentIndexed and PresentRgb16 check their
 * arguments, size the buffers through Resize and copy the frame into raw_ with TakeFrame, which
 * finds the band of rows that changed and widens a pending band. Conversion into frame_ waits
 * until PixelAt or WritePng calls EnsureConverted, and then covers only the pending rows.
 * CreatePresenter picks the in-memory presenter when the environment is headless.
 */
#include "platform/presenter.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/atomic_file.h"

// Each entry becomes 0x00RRGGBB with a zero top byte; r=0x12, g=0x34, b=0x56 gives 0x00123456.
void PackPalette(const PresentColour palette[256], uint32_t packed[256]) {
  for (int i = 0; i < 256; ++i) {
    packed[i] = (uint32_t(palette[i].r) << 16) | (uint32_t(palette[i].g) << 8) | palette[i].b;
  }
}

// srcPitch counts bytes, dstPitch counts uint32_t pixels.
void ConvertIndexedFrame(const uint8_t* src, int width, int height, int srcPitch,
                         const uint32_t palette[256], uint32_t* dst, int dstPitch) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
    uint32_t* d = dst + static_cast<ptrdiff_t>(y) * dstPitch;
    int x = 0;
    // Four pixels a step; the loop below takes the last width % 4 pixels.
    for (; x + 4 <= width; x += 4) {
      d[x] = palette[s[x]];
      d[x + 1] = palette[s[x + 1]];
      d[x + 2] = palette[s[x + 2]];
      d[x + 3] = palette[s[x + 3]];
    }
    for (; x < width; ++x) d[x] = palette[s[x]];
  }
}

void ConvertRgb16Frame(const uint8_t* src, int width, int height, int srcPitch, bool rgb565,
                       uint32_t* dst, int dstPitch) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
    uint32_t* d = dst + static_cast<ptrdiff_t>(y) * dstPitch;
    for (int x = 0; x < width; ++x) {
      // The two bytes of a pixel are read low byte first.
      uint32_t v = uint32_t(s[2 * x]) | (uint32_t(s[2 * x + 1]) << 8);
      uint32_t r, g, b;
      if (rgb565) {
        r = (v >> 11) & 31;
        g = (v >> 5) & 63;
        b = v & 31;
        // Six bits widen to eight by repeating their top bits: 63 gives 252 | 3 = 255, 0 stays 0.
        g = (g << 2) | (g >> 4);
      } else {
        // In 555 the top bit of the pair is not read.
        r = (v >> 10) & 31;
        g = (v >> 5) & 31;
        b = v & 31;
        g = (g << 3) | (g >> 2);
      }
      // Five bits widen to eight the same way: 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132.
      r = (r << 3) | (r >> 2);
      b = (b << 3) | (b >> 2);
      d[x] = (r << 16) | (g << 8) | b;
    }
  }
}

Presenter::~Presenter() = default;

void Presenter::Resize(int width, int height) {
  // An empty frame_ is allocated even when the size is unchanged. Setting kind_ to kNone makes
  // TakeFrame treat every row as changed, since a caller's kind is never kNone.
  if (width != width_ || height != height_ || frame_.empty()) {
    width_ = width;
    height_ = height;
    frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    kind_ = Pending::kNone;  // every row is new
  }
}

void Presenter::TakeFrame(const uint8_t* pixels, int pitch, size_t rowBytes, Pending kind, bool allChanged) {
  // Every row counts as changed when the caller says so, when the pixel format differs from the
  // last frame, or when raw_ has another size (first frame, new size).
  allChanged = allChanged || kind != kind_ || raw_.size() != rowBytes * static_cast<size_t>(height_);
  raw_.resize(rowBytes * static_cast<size_t>(height_));
  int top = height_, bottom = 0;
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = raw_.data() + static_cast<size_t>(y) * rowBytes;
    const uint8_t* in = pixels + static_cast<ptrdiff_t>(y) * pitch;
    // An unchanged row is neither copied nor counted in the band.
    if (!allChanged && std::memcmp(row, in, rowBytes) == 0) continue;
    std::memcpy(row, in, rowBytes);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (allChanged) top = 0, bottom = height_;
  // With no changed row the band is 0..0, and the pending band is left as it was.
  changedTop_ = top < bottom ? top : 0;
  changedBottom_ = top < bottom ? bottom : 0;
  kind_ = kind;
  if (changedTop_ < changedBottom_) {
    // A new band merges with the one not yet converted: pending rows 10..20 and changed rows 5..12
    // give 5..20.
    if (pending_ == Pending::kNone) {
      pendingTop_ = changedTop_;
      pendingBottom_ = changedBottom_;
    } else {
      pendingTop_ = std::min(pendingTop_, changedTop_);
      pendingBottom_ = std::max(pendingBottom_, changedBottom_);
    }
    pending_ = kind;
  }
  ++frameCount_;
}

void Presenter::PresentIndexed(const uint8_t* pixels, int width, int height, int pitch,
                               const PresentColour palette[256]) {
  // A pitch below the row width is refused, as rows would overlap.
  if (!pixels || !palette || width <= 0 || height <= 0 || pitch < width) return;
  Resize(width, height);
  uint32_t packed[256];
  PackPalette(palette, packed);
  // A new palette changes the colour of every row, even where the indices are the same.
  const bool newPalette = std::memcmp(packed, rawPalette_, sizeof packed) != 0;
  if (newPalette) std::memcpy(rawPalette_, packed, sizeof packed);
  TakeFrame(pixels, pitch, static_cast<size_t>(width), Pending::kIndexed, newPalette);
  Show();
}

void Presenter::PresentRgb16(const uint8_t* pixels, int width, int height, int pitch,
                             bool rgb565) {
  if (!pixels || width <= 0 || height <= 0 || pitch < 2 * width) return;
  Resize(width, height);
  TakeFrame(pixels, pitch, static_cast<size_t>(width) * 2, rgb565 ? Pending::kRgb565 : Pending::kRgb555, false);
  Show();
}

void Presenter::EnsureConverted() const {
  if (pending_ == Pending::kNone) return;
  // raw_ rows are packed: width_ bytes apart for indexed frames, width_ * 2 for 16-bit ones.
  const int top = pendingTop_, rows = pendingBottom_ - pendingTop_;
  uint32_t* dst = frame_.data() + static_cast<size_t>(top) * width_;
  switch (pending_) {
    case Pending::kNone:
      return;
    case Pending::kIndexed:
      ConvertIndexedFrame(raw_.data() + static_cast<size_t>(top) * width_, width_, rows, width_, rawPalette_, dst,
                          width_);
      break;
    case Pending::kRgb555:
    case Pending::kRgb565:
      ConvertRgb16Frame(raw_.data() + static_cast<size_t>(top) * width_ * 2, width_, rows, width_ * 2,
                        pending_ == Pending::kRgb565, dst, width_);
      break;
  }
  pending_ = Pending::kNone;
}

uint32_t Presenter::PixelAt(int x, int y) const {
  // An out-of-range pixel gives 0 without converting anything.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  EnsureConverted();
  return frame_[static_cast<size_t>(y) * width_ + x];
}

namespace {
void AppendPngBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void FlushNothing(png_structp) {}
}  // namespace

bool Presenter::WritePng(const std::string& path) const {
  if (frame_.empty() || path.empty()) return false;
  EnsureConverted();
  // The picture is made in memory and goes to disk as one atomic write: a
  // file of its own beside the target, never one that stands there already.
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    if (png) png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(width_) * 3);
  // libpng jumps back here on any error while writing; the struct is freed and nothing reaches the
  // disk.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // The PNG bytes go into the vector, so flushing has nothing to do.
  png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, width_, height_, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) {
    const uint32_t* s = frame_.data() + static_cast<size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      // Splits 0x00RRGGBB into its R, G and B bytes.
      row[3 * x] = uint8_t(s[x] >> 16);
      row[3 * x + 1] = uint8_t(s[x] >> 8);
      row[3 * x + 2] = uint8_t(s[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool IsHeadlessEnvironment() {
  // Only the exact value "1" counts; the dummy and offscreen SDL drivers also mean no display.
  const char* headless = std::getenv("KELVANTHROP_HEADLESS");
  if (headless && std::strcmp(headless, "1") == 0) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    return true;
  }
  return false;
}

std::unique_ptr<MemoryPresenter> CreateMemoryPresenter() {
  return std::make_unique<MemoryPresenter>();
}

std::unique_ptr<Presenter> CreatePresenter(std::string* error) {
  // error is handed only to the window presenter; the memory presenter leaves it untouched.
  if (IsHeadlessEnvironment()) return CreateMemoryPresenter();
  return CreateWindowPresenter(error);
}
