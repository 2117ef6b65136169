#pragma once
// libav's own log lines (FFmpeg's decoders, encoders and muxers) go into the diagnostics, so that they
// are quiet unless asked for (orvanto-cli --verbose, the viewer's log): warnings and errors, one
// diagnostic line each. Its chatter (encoder statistics and the like) is left out, and so are the
// decoder's complaints about damaged pictures, which are normal input here and would flood the log.

namespace orvanto::media {

// Installs the route, once per process; every user of libav calls it before its first libav call.
void RouteLibavLog();

}  // namespace orvanto::media
