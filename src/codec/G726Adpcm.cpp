#include "codec/G726Adpcm.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace orvanto::codec {

namespace {

// Inverse-quantizer output levels (log2 domain, scaled by 128; -2048 stands for minus infinity),
// scale-factor multipliers W and transition values F (both scaled by 512), indexed by the 3-bit code.
// Codes i and 7 - i share their magnitude; bit 2 is the sign.
constexpr int16_t kDequantizedLog[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int16_t kScaleMultiplier[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int16_t kTransition[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};
// Decision levels of the quantizer, log2 domain scaled by 128.
constexpr int16_t kDecisionLevels[3] = {8, 218, 331};

constexpr uint8_t kSignBit = 4;

// Number of table entries that do not exceed value (tables are ascending).
template <size_t N>
int CountNotAbove(int value, const int16_t (&table)[N]) {
  int i = 0;
  while (i < static_cast<int>(N) && value >= table[i]) ++i;
  return i;
}

// Exponent of a 15-bit magnitude: how many of the powers of two 1 .. 16384 do not exceed it.
int Exponent(int magnitude) {
  return magnitude <= 0 ? 0 : std::min(static_cast<int>(std::bit_width(static_cast<unsigned>(magnitude))), 15);
}

// A magnitude with its sign in floating format: exponent << 6 | 6-bit mantissa, minus 1024 if negative.
int16_t ToFloat(int magnitude, bool negative) {
  const int exponent = Exponent(magnitude);
  const int value = (exponent << 6) + ((magnitude << 6) >> exponent);
  return static_cast<int16_t>(negative ? value - 0x400 : value);
}

// Floating multiplication of a predictor coefficient an with a history value srn in floating format.
int FloatMultiply(int an, int srn) {
  const int magnitude = an > 0 ? an : ((-an) & 0x1FFF);
  const int exponent = Exponent(magnitude) - 6;
  const int mantissa = magnitude == 0 ? 32 : exponent >= 0 ? magnitude >> exponent : magnitude << -exponent;
  const int productExponent = exponent + ((srn >> 6) & 0xF) - 13;
  const int productMantissa = (mantissa * (srn & 63) + 48) >> 4;
  const int product = productExponent >= 0 ? (productMantissa << productExponent) & 0x7FFF
                                           : productMantissa >> -productExponent;
  return (an ^ srn) < 0 ? -product : product;
}

// The 3-bit code for difference d (14-bit) at step size y.
uint8_t Quantize(int d, int y) {
  const int magnitude = std::abs(d);
  const int exponent = Exponent(magnitude >> 1);
  const int mantissa = ((magnitude << 7) >> exponent) & 0x7F;
  const int logDifference = (exponent << 7) + mantissa - (y >> 2);
  const int level = CountNotAbove(logDifference, kDecisionLevels);
  if (d < 0) return static_cast<uint8_t>(7 - level);
  return static_cast<uint8_t>(level == 0 ? 7 : level);
}

int16_t ClampToInt16(int value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

}  // namespace

G726Adpcm24::Prediction G726Adpcm24::Predict() const {
  int zero = 0;
  for (int k = 0; k < 6; ++k) zero += FloatMultiply(state_.b[k] >> 2, state_.dq[k]);
  const int pole = FloatMultiply(state_.a[1] >> 2, state_.sr[1]) + FloatMultiply(state_.a[0] >> 2, state_.sr[0]);
  return {(zero + pole) >> 1, zero >> 1};
}

int G726Adpcm24::StepSize() const {
  if (state_.ap >= 256) return state_.yu;
  const int locked = state_.yl >> 6;
  const int difference = state_.yu - locked;
  const int speed = state_.ap >> 2;
  if (difference > 0) return locked + ((difference * speed) >> 6);
  if (difference < 0) return locked + ((difference * speed + 63) >> 6);
  return locked;
}

int G726Adpcm24::Reconstruct(uint8_t code, const Prediction& prediction, int y) {
  code &= 7;
  const bool negative = (code & kSignBit) != 0;
  const int dql = kDequantizedLog[code] + (y >> 2);
  int dq = 0;
  if (dql >= 0) {
    const int exponent = (dql >> 7) & 15;
    const int mantissa = 128 + (dql & 127);
    dq = (mantissa << 7) >> (14 - exponent);
  }
  if (negative) dq -= 0x8000;  // sign-magnitude: bit 15 set, magnitude below
  const int sr = dq < 0 ? prediction.se - (dq & 0x3FFF) : prediction.se + dq;
  Update(y, code, dq, sr, sr - prediction.se + prediction.sez);
  return sr;
}

void G726Adpcm24::UpdatePredictorCoefficients(int dq, int dqsez, int pk0) {
  G726State& s = state_;
  const int signChange = pk0 ^ s.pk[0];

  int a2 = s.a[1] - (s.a[1] >> 7);
  if (dqsez != 0) {
    const int fa1 = signChange ? s.a[0] : -s.a[0];
    if (fa1 < -8191)
      a2 -= 0x100;
    else if (fa1 > 8191)
      a2 += 0xFF;
    else
      a2 += fa1 >> 5;
    if (pk0 ^ s.pk[1]) {
      a2 = a2 <= -12160 ? -12288 : a2 >= 12416 ? 12288 : a2 - 0x80;
    } else {
      a2 = a2 <= -12416 ? -12288 : a2 >= 12160 ? 12288 : a2 + 0x80;
    }
  }
  s.a[1] = static_cast<int16_t>(a2);

  int a1 = s.a[0] - (s.a[0] >> 8);
  if (dqsez != 0) a1 += signChange ? -192 : 192;
  const int a1Limit = 15360 - a2;
  if (a1 < -a1Limit) a1 = -a1Limit;
  if (a1 > a1Limit) a1 = a1Limit;
  s.a[0] = static_cast<int16_t>(a1);

  // The coefficients are 16-bit two's complement; a long run of agreeing signs wraps them as in the
  // reference coder.
  for (int k = 0; k < 6; ++k) {
    int bk = s.b[k] - (s.b[k] >> 8);
    if (dq & 0x7FFF) bk += (dq ^ s.dq[k]) >= 0 ? 128 : -128;
    s.b[k] = static_cast<int16_t>(bk);
  }
}

void G726Adpcm24::Update(int y, uint8_t code, int dq, int sr, int dqsez) {
  G726State& s = state_;
  const int pk0 = dqsez < 0 ? 1 : 0;
  const int magnitude = dq & 0x7FFF;

  // Transition detection: a large difference while a tone was detected.
  const int ylInt = s.yl >> 15;
  const int ylFrac = (s.yl >> 10) & 0x1F;
  const int threshold = ylInt > 9 ? 31 << 10 : (32 + ylFrac) << ylInt;
  const int dqThreshold = (threshold + (threshold >> 1)) >> 1;
  const bool transition = s.td != 0 && magnitude > dqThreshold;

  int yu = y + ((kScaleMultiplier[code] - y) >> 5);
  if (yu < 544) yu = 544;
  if (yu > 5120) yu = 5120;
  s.yu = static_cast<int16_t>(yu);
  s.yl += yu + ((-s.yl) >> 6);

  if (transition) {
    s.a[0] = s.a[1] = 0;
    for (int16_t& bk : s.b) bk = 0;
  } else {
    UpdatePredictorCoefficients(dq, dqsez, pk0);
  }

  for (int k = 5; k > 0; --k) s.dq[k] = s.dq[k - 1];
  s.dq[0] = magnitude == 0 ? static_cast<int16_t>(dq >= 0 ? 0x20 : 0x20 - 0x400) : ToFloat(magnitude, dq < 0);

  s.sr[1] = s.sr[0];
  if (sr == 0)
    s.sr[0] = 0x20;
  else if (sr > 0)
    s.sr[0] = ToFloat(sr, false);
  else if (sr > -32768)
    s.sr[0] = ToFloat(-sr, true);
  else
    s.sr[0] = 0x20 - 0x400;

  s.pk[1] = s.pk[0];
  s.pk[0] = static_cast<int16_t>(pk0);

  s.td = !transition && s.a[1] < -11776 ? 1 : 0;

  const int f = kTransition[code];
  s.dms = static_cast<int16_t>(s.dms + ((f - s.dms) >> 5));
  s.dml = static_cast<int16_t>(s.dml + (((f << 2) - s.dml) >> 7));

  if (transition) {
    s.ap = 256;
  } else {
    const bool fast = y < 1536 || s.td != 0 || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3);
    s.ap = static_cast<int16_t>(s.ap + (fast ? (0x200 - s.ap) >> 4 : (-s.ap) >> 4));
  }
}

int16_t G726Adpcm24::Decode(uint8_t code) {
  const Prediction prediction = Predict();
  const int y = StepSize();
  // The reconstruction can overshoot the 14-bit range on loud or damaged input; saturating avoids the
  // full-scale click that wrapping round would give.
  return ClampToInt16(Reconstruct(code, prediction, y) * 4);
}

uint8_t G726Adpcm24::Encode(int16_t sample) {
  const Prediction prediction = Predict();
  const int y = StepSize();
  const uint8_t code = Quantize((sample >> 2) - prediction.se, y);
  Reconstruct(code, prediction, y);
  return code;
}

}  // namespace orvanto::codec
