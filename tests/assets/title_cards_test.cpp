// The events' title cards as a player reads them while the announcer calls
// the event: the generator draws each frame's card, name and moving figure
// apart (assetgen --title-layers), and in every frame of every card no
// letter of the name lies under the figure or next to it, every letter
// stands clear of the card's edge and border, and the figure stays on the
// card.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "graphics/bmp.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kCard = 1, kName = 2, kFigure = 4;  // the bits of a layer picture
// A letter keeps the card round it this many pixels across and down (its
// border is at most 3 pixels wide inside the edge), and no figure pixel
// comes within this many pixels of a letter.
constexpr int kClearOfEdge = 7, kClearOfFigure = 2;

struct LayerFrame {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[size_t(y) * w + x]; }
  // Whether some pixel within the disc of radius `r` round (x, y) has the bit.
  bool Near(int x, int y, int r, uint8_t bit) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (dx * dx + dy * dy <= r * r && (At(x + dx, y + dy) & bit)) return true;
    return false;
  }
  // For every pixel: whether the square of half-width `r` round it holds a
  // pixel without the bit or reaches past the picture (a summed-area table
  // of the pixels without it).
  std::vector<bool> LacksWithin(uint8_t bit, int r) const {
    const size_t W = size_t(w) + 1;
    std::vector<int> sum(W * (size_t(h) + 1), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        sum[(y + 1) * W + x + 1] = sum[y * W + x + 1] + sum[(y + 1) * W + x] - sum[y * W + x] +
                                   !(px[size_t(y) * w + x] & bit);
    std::vector<bool> out(px.size(), true);
    for (int y = r; y + r < h; ++y)
      for (int x = r; x + r < w; ++x) {
        const size_t x0 = size_t(x - r), x1 = size_t(x + r + 1), y0 = size_t(y - r), y1 = size_t(y + r + 1);
        out[size_t(y) * w + x] = sum[y1 * W + x1] - sum[y0 * W + x1] - sum[y1 * W + x0] + sum[y0 * W + x0] > 0;
      }
    return out;
  }
};

// The layer pictures of every card, by card name, frame by frame.
std::map<std::string, std::vector<LayerFrame>> DrawLayers() {
  const std::string dir = std::string(KEL_BINARY_DIR) + "/title-layers";
  fs::remove_all(dir);
  const int r = std::system(("ASAN_OPTIONS=detect_leaks=0 '" + std::string(KEL_ASSETGEN) + "' --title-layers '" + dir +
                             "' >/dev/null")
                                .c_str());
  std::map<std::string, std::map<int, LayerFrame>> byFrame;
  if (!WIFEXITED(r) || WEXITSTATUS(r) != 0) return {};
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string stem = e.path().stem().string();
    const size_t dash = stem.rfind('-');
    std::vector<uint8_t> bytes(size_t(fs::file_size(e.path())));
    std::ifstream(e.path(), std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    BmpImage img;
    if (dash == std::string::npos || !DecodeBmp(bytes.data(), bytes.size(), &img) || !img.palettised) continue;
    LayerFrame f;
    f.w = img.width;
    f.h = img.height;
    f.px = img.pixels;
    byFrame[stem.substr(0, dash)][std::atoi(stem.c_str() + dash + 1)] = std::move(f);
  }
  fs::remove_all(dir);
  std::map<std::string, std::vector<LayerFrame>> out;
  for (auto& [name, frames] : byFrame)
    for (auto& [n, f] : frames) out[name].push_back(std::move(f));
  return out;
}

TEST(TitleCards, NamesStayClearOfTheFigureAndTheBorderInEveryFrame) {
  const auto cards = DrawLayers();
  const std::vector<std::string> events = {"computer-throw",  "crazy-climbing", "hippo-run",
                                           "nice-doggie-jump", "troubled-waters", "figure-skating",
                                           "3d-maze",          "platform-kickboxing", "javelin-catch",
                                           "roller-derby"};
  ASSERT_EQ(cards.size(), events.size()) << "the generator's --title-layers wrote the ten cards";
  for (const std::string& event : events) {
    const auto it = cards.find(event);
    ASSERT_NE(it, cards.end()) << event;
    ASSERT_GE(it->second.size(), 1u) << event;
    for (size_t n = 0; n < it->second.size(); ++n) {
      const LayerFrame& f = it->second[n];
      const std::vector<bool> offCardNear = f.LacksWithin(kCard, kClearOfEdge);
      int letters = 0, covered = 0, nearEdge = 0, figure = 0, offCard = 0;
      for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
          const uint8_t v = f.At(x, y);
          if (v & kFigure) {
            ++figure;
            offCard += !(v & kCard);
          }
          if (!(v & kName)) continue;
          ++letters;
          covered += f.Near(x, y, kClearOfFigure, kFigure);
          nearEdge += offCardNear[size_t(y) * f.w + x];
        }
      const std::string where = event + " frame " + std::to_string(n);
      EXPECT_GT(letters, 1000) << where << ": the name is drawn";
      EXPECT_GT(figure, 100) << where << ": the figure is drawn";
      EXPECT_EQ(covered, 0) << where << ": " << covered << " of the name's " << letters
                            << " pixels lie under or against the figure";
      EXPECT_EQ(nearEdge, 0) << where << ": " << nearEdge << " of the name's pixels come within " << kClearOfEdge
                             << " pixels of the card's edge";
      EXPECT_EQ(offCard, 0) << where << ": " << offCard << " of the figure's " << figure << " pixels lie off the card";
    }
  }
}

}  // namespace
