#pragma once
// Small helpers shared by the sample writer's tests.

#include <cstdint>
#include <vector>

namespace sampletest {

// The fixed parameter-set pair for a picture size, as the decode path puts in front of key frames.
std::vector<uint8_t> ParameterSets(int width, int height);

}  // namespace sampletest
