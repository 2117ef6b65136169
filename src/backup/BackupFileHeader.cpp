/*
 * Prints every named header field as a detail line, leaving out the reserved bytes: signature,
 * version, type, codec and the channel mask in hexadecimal, the maximum channel and the GOP count
 * in decimal.
 */
#include "backup/BackupFileHeader.h"

#include "foundation/Diagnostics.h"

namespace orvanto::backup {

void BackupFileHeader::print() const {
  foundation::diag::Detail("BackupFileHeader::print m_signature: 0x%04X\n", m_signature);
  foundation::diag::Detail("BackupFileHeader::print m_version: 0x%04X\n", m_version);
  foundation::diag::Detail("BackupFileHeader::print m_type : 0x%04X\n", m_type);
  foundation::diag::Detail("BackupFileHeader::print m_codec: 0x%04X\n", m_codec);
  foundation::diag::Detail("BackupFileHeader::print m_maxChannel: %d\n", m_maxChannel);
  foundation::diag::Detail("BackupFileHeader::print m_gopCount: %u\n", m_gopCount);
  foundation::diag::Detail("BackupFileHeader::print m_channel: 0x%04X\n", m_channel);
}

}  // namespace orvanto::backup
