/*
 * Builds the failure text that names the file that could not be created.
 */
#include "diskbackup/Messages.h"

namespace orvanto::diskbackup::text {

std::string CannotCreate(const std::string& path) { return "[" + path + "] Can not create the backup data file."; }

}  // namespace orvanto::diskbackup::text
