#include "media/LibavLog.h"

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "foundation/Diagnostics.h"

namespace orvanto::media {

namespace {

// libav may build one line from several calls: the parts gather per thread until its end.
void ToDiagnostics(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_WARNING) {
    return;
  }
  // A decoder's complaints about the picture it is given are about the recording, not about us.
  if (const AVClass* const* owner = static_cast<const AVClass* const*>(context); owner && *owner) {
    const AVClass& kind = **owner;
    if ((kind.get_category ? kind.get_category(context) : kind.category) == AV_CLASS_CATEGORY_DECODER) {
      return;
    }
  }
  thread_local int printPrefix = 1;
  thread_local std::string pending;
  char part[1024];
  av_log_format_line2(context, level, format, arguments, part, sizeof part, &printPrefix);
  pending += part;
  if (!pending.empty() && pending.back() == '\n') {
    foundation::diag::Write("%s", pending.c_str());
    pending.clear();
  }
}

}  // namespace

void RouteLibavLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(ToDiagnostics);
  });
}

}  // namespace orvanto::media
