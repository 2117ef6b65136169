/*
 * Draws each frame of a sample channel from scratch: a luma gradient with a per-channel offset and
 * a per-channel chroma tint, a black box holding the camera name at double size plus the date and
 * time, and a white marker along the bottom that moves with the frame number. FillRect sets all
 * three planes and clips to the picture; DrawText sets luma only, looking each character up in a
 * small built-in font. Sizes scale with the picture against a 176x120 base, and box edges are kept
 * even so the box's chroma stays exact.
 */
#include "sample/PictureDrawer.h"

#include <algorithm>
#include <array>
#include <string>

namespace orvanto::sample {
namespace {

constexpr uint8_t kBlack = 16;
constexpr uint8_t kWhite = 235;
constexpr uint8_t kNeutral = 128;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// One blank dot column between characters.
constexpr int kCellWidth = kGlyphWidth + 1;

struct Glyph {
  char c;
  std::array<uint8_t, kGlyphHeight> rows;  // bit 4 is the leftmost dot
};

constexpr std::array<Glyph, 19> kFont = {{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
}};

// Linear search; null for a character the font lacks, which DrawText skips.
const Glyph* FindGlyph(char c) {
  for (const Glyph& glyph : kFont) {
    if (glyph.c == c) {
      return &glyph;
    }
  }
  return nullptr;
}

// Background tints, one per channel (Cb, Cr around neutral grey).
constexpr std::array<std::array<uint8_t, 2>, 8> kTints = {{
    {160, 96}, {96, 160}, {96, 96}, {160, 160}, {128, 170}, {170, 128}, {128, 86}, {86, 128},
}};

void DrawBackground(Picture& picture, int channel) {
  for (int row = 0; row < picture.height; ++row) {
    // Example: height 240, row 120, channel 2 gives 48 + 56 + 8 = 112; for channels 0 to 15 luma
    // stays within 48 to 219.
    const auto luma = static_cast<uint8_t>(48 + row * 112 / picture.height + channel * 4);
    std::fill_n(&picture.y[size_t(row) * picture.width], picture.width, luma);
  }
  // Tints repeat every eight channels.
  const auto& tint = kTints[channel % kTints.size()];
  std::fill(picture.u.begin(), picture.u.end(), tint[0]);
  std::fill(picture.v.begin(), picture.v.end(), tint[1]);
}

// Rounds up to even: 7 becomes 8, 8 stays 8.
int EvenUp(int value) { return (value + 1) & ~1; }

}  // namespace

void FillRect(Picture& picture, int x, int y, int w, int h, uint8_t luma, uint8_t cb, uint8_t cr) {
  // Clamping both ends clips the rectangle; one lying fully outside becomes empty.
  const int x0 = std::clamp(x, 0, picture.width), x1 = std::clamp(x + w, 0, picture.width);
  const int y0 = std::clamp(y, 0, picture.height), y1 = std::clamp(y + h, 0, picture.height);
  for (int row = y0; row < y1; ++row) {
    std::fill(&picture.y[size_t(row) * picture.width + x0], &picture.y[size_t(row) * picture.width + x1], luma);
  }
  const int cw = picture.ChromaWidth();
  // Chroma rows run from y0/2 to (y1+1)/2, so an odd edge still covers its shared chroma sample;
  // e.g. y 3, h 4 gives luma rows 3–6 and chroma rows 1–3.
  for (int row = y0 / 2; row < (y1 + 1) / 2; ++row) {
    std::fill(&picture.u[size_t(row) * cw + x0 / 2], &picture.u[size_t(row) * cw + (x1 + 1) / 2], cb);
    std::fill(&picture.v[size_t(row) * cw + x0 / 2], &picture.v[size_t(row) * cw + (x1 + 1) / 2], cr);
  }
}

int DrawText(Picture& picture, int x, int y, int scale, std::string_view text, uint8_t luma) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = FindGlyph(text[i]);
    if (glyph == nullptr) {
      continue;
    }
    // Cells are placed by index, so a skipped character still leaves its gap.
    const int left = x + int(i) * kCellWidth * scale;
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        // Column gx reads bit 4 - gx, so gx 0 is the leftmost dot.
        if ((glyph->rows[gy] >> (kGlyphWidth - 1 - gx)) & 1) {
          // Right and bottom are clipped in the loop bounds, left and top by the test inside.
          for (int py = y + gy * scale; py < y + (gy + 1) * scale && py < picture.height; ++py) {
            for (int px = left + gx * scale; px < left + (gx + 1) * scale && px < picture.width; ++px) {
              if (px >= 0 && py >= 0) {
                picture.y[size_t(py) * picture.width + px] = luma;
              }
            }
          }
        }
      }
    }
  }
  // The width counts every character's cell, including the gap after the last.
  return int(text.size()) * kCellWidth * scale;
}

void DrawSampleFrame(Picture& picture, int channel, std::string_view timeText, uint32_t frameNumber) {
  DrawBackground(picture, channel);
  // Example: 704x480 gives scale 4, 352x240 gives 2, anything under 176x120 gives 1.
  const int scale = std::max(1, std::min(picture.width / 176, picture.height / 120));
  const size_t space = timeText.find(' ');
  const std::string_view date = space == std::string_view::npos ? std::string_view{} : timeText.substr(0, space);
  const std::string_view time = space == std::string_view::npos ? timeText : timeText.substr(space + 1);
  // Channels are shown counted from 1, e.g. channel 0 is "CAM-1".
  const std::string name = "CAM-" + std::to_string(channel + 1);

  const int pad = 2 * scale;
  const int lineHeight = (kGlyphHeight + 2) * scale;
  // The name counts twice because it is drawn at double scale; the width is rounded even for exact
  // chroma.
  const int boxWidth = EvenUp(int(std::max({name.size() * 2, date.size(), time.size()})) * kCellWidth * scale + 2 * pad);
  const int boxHeight = EvenUp(4 * lineHeight + 2 * pad);
  FillRect(picture, pad * 2, pad * 2, boxWidth, boxHeight, kBlack, kNeutral, kNeutral);
  int y = pad * 3;
  DrawText(picture, pad * 3, y, scale * 2, name, kWhite);
  // The double-size name takes two lines.
  y += 2 * lineHeight;
  DrawText(picture, pad * 3, y, scale, date, kWhite);
  y += lineHeight;
  DrawText(picture, pad * 3, y, scale, time, kWhite);

  // The marker walks along the bottom edge, two dots per frame.
  const int marker = 4 * scale;
  // At least 2, so the modulo below never divides by zero.
  const int travel = std::max(2, picture.width - marker);
  // Example: scale 2, width 704, marker 8, travel 696, frame 200 gives 800 % 696 = 104; the low
  // bit is cleared to keep x even.
  const int x = int((uint64_t(frameNumber) * 2 * scale) % uint32_t(travel)) & ~1;
  FillRect(picture, x, picture.height - 2 * marker, marker, marker, kWhite, kNeutral, kNeutral);
}

}  // namespace orvanto::sample
