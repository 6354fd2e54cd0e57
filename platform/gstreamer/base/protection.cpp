#include "platform/gstreamer/base/protection.h"

namespace vexa_gst {

namespace {

// Initialised before any code runs: the provider's own initialisation may come first.
const Protection* provided = nullptr;

}  // namespace

bool provideProtection(const Protection* functions) {
  provided = functions;
  return true;
}

const Protection& protection() { return *provided; }

}  // namespace vexa_gst
