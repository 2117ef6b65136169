/*
 * Maps a stream code to the audio format an export declares: codes 0 and 2 share one, any other
 * code gives all zero.
 */
#include "export/ExportFormats.h"

#include "export/AviRecords.h"

namespace orvanto::exporting {

AudioFormat AudioFormatForStreamCode(uint16_t streamCode) {
  switch (streamCode) {
    case 0:
    case 2: return {16, 7907, 1, kWaveFormatImaAdpcm};
    case 5: return {2, 16000, 1, kWaveFormatPcm};
    default: return {};
  }
}

}  // namespace orvanto::exporting
