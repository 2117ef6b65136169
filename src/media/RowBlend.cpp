#include "media/RowBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvanto::media {

void BlendRowPair(uint8_t* upper, uint8_t* lower, size_t bytes) {
  size_t i = 0;
#if defined(__SSE2__)
  // pavgb is exactly (a + b + 1) >> 1, so the vector and byte paths give the same bytes.
  for (; i + 16 <= bytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
    const __m128i blended = _mm_avg_epu8(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + i), blended);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lower + i), blended);
  }
#endif
  for (; i < bytes; ++i) {
    const auto blended = static_cast<uint8_t>((upper[i] + lower[i] + 1) >> 1);
    upper[i] = blended;
    lower[i] = blended;
  }
}

}  // namespace orvanto::media
