#pragma once
// The adaptive core of 24 kbit/s G.726 ADPCM (3-bit codes): predictor, step size, inverse quantizer and
// the state update, in the integer arithmetic of the reference coder. Both the decoder (G726Decoder) and
// the encoder (G726Encoder) run one sample at a time through this class, so they stay in step.

#include <cstdint>

namespace orvanto::codec {

struct G726State {
  int32_t yl = 34816;  // locked (slow) quantizer scale factor
  int16_t yu = 544;    // unlocked (fast) quantizer scale factor
  int16_t dms = 0;     // short-term mean of the transition function F
  int16_t dml = 0;     // long-term mean of F
  int16_t ap = 0;      // speed control
  int16_t a[2] = {0, 0};              // pole predictor coefficients
  int16_t b[6] = {0, 0, 0, 0, 0, 0};  // zero predictor coefficients
  int16_t pk[2] = {0, 0};             // signs of the last two partial reconstructions
  // Last six quantized differences and last two reconstructed samples, in floating format:
  // 4-bit exponent, 6-bit mantissa, negative values offset by -1024.
  int16_t dq[6] = {32, 32, 32, 32, 32, 32};
  int16_t sr[2] = {32, 32};
  uint8_t td = 0;  // tone detected
};

class G726Adpcm24 {
 public:
  static constexpr int kCodeBits = 3;

  // One 3-bit code (only its low 3 bits are used) to one signed 16-bit sample.
  int16_t Decode(uint8_t code);
  // One signed 16-bit sample to its 3-bit code; the state moves exactly as Decode's would for that code.
  uint8_t Encode(int16_t sample);

  const G726State& State() const { return state_; }

 private:
  struct Prediction {
    int se;   // signal estimate
    int sez;  // zero-predictor part of it
  };

  Prediction Predict() const;
  int StepSize() const;
  // Reconstructs the sample for code with step size y, updates the state and returns the 14-bit sample.
  int Reconstruct(uint8_t code, const Prediction& prediction, int y);
  void Update(int y, uint8_t code, int dq, int sr, int dqsez);
  void UpdatePredictorCoefficients(int dq, int dqsez, int pk0);

  G726State state_;
};

}  // namespace orvanto::codec
