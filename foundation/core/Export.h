#pragma once

// Everything builds with hidden visibility; functions that other libraries bind by
// name (the C exports and the namespaced accessors the automation and tools
// libraries call) carry this marker.
#define ORVEX_EXPORT __attribute__((visibility("default")))
