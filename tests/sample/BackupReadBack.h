#pragma once
// A sample backup file written and read back the way the player reads it.

#include <cstdint>
#include <memory>
#include <vector>

#include "support/TestSupport.h"
#include "sample/SampleOptions.h"
#include "stream/Gop.h"
#include "stream/DBGopHdr.h"

namespace orvanto::sample {

namespace sampletest {

struct ReadBack {
  uint16_t signature = 0;
  uint8_t version = 0;
  uint8_t codec = 0;
  uint8_t maxChannel = 0;
  uint32_t channelBits = 0;
  uint64_t fileSize = 0;
  std::vector<stream::v4::DBGopHdr> headers;
  std::vector<std::unique_ptr<stream::Gop>> gops;  // one per header, through fromVersion4Image
};

// Writes a sample backup file with the options into dir and reads it back; fails the test on error.
ReadBack WriteAndRead(const test::TempDir& dir, const sample::SampleOptions& options);

}  // namespace sampletest

}  // namespace orvanto::sample
