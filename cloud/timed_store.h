// A store that times every call it passes on, for the store-latency histogram.
#pragma once

#include <memory>

#include "cloud/metrics.h"
#include "cloud/store.h"

namespace cloud {

// Passes every call to `inner` and records how long it took in `metrics`.
std::unique_ptr<Store> timedStore(std::unique_ptr<Store> inner, Metrics& metrics);

}  // namespace cloud
