/*
 * Writes the backup header's seven fields to the diagnostic output, one line each: m_maxChannel
 * and m_gopCount in decimal, the others as hex padded to four digits.
 */
#include "backup/DBBackupHdr.h"

#include "foundation/Diagnostics.h"

void DBBackupHdr::print() const {
  diag::Write("DBBackupHdr::print m_signature: 0x%04X\n", m_signature);
  diag::Write("DBBackupHdr::print m_version: 0x%04X\n", m_version);
  diag::Write("DBBackupHdr::print m_type : 0x%04X\n", m_type);
  diag::Write("DBBackupHdr::print m_codec: 0x%04X\n", m_codec);
  diag::Write("DBBackupHdr::print m_maxChannel: %d\n", m_maxChannel);
  diag::Write("DBBackupHdr::print m_gopCount: %u\n", m_gopCount);
  diag::Write("DBBackupHdr::print m_channel: 0x%04X\n", m_channel);
}
