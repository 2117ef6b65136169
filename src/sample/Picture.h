#pragma once
// A picture as Y, U and V planes in 4:2:0, each stored row by row without padding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanto::sample {

struct Picture {
  Picture() = default;
  Picture(int w, int h) : width(w), height(h), y(std::size_t(w) * h), u(std::size_t(w / 2) * (h / 2)), v(u.size()) {}

  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;

  int ChromaWidth() const { return width / 2; }
  int ChromaHeight() const { return height / 2; }
  friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace orvanto::sample
