#pragma once

#include <memory>

#include "core/Clock.h"

namespace hokc {

// The computer's local clock with a monotonic count beside it.
std::unique_ptr<Clock> CreateSystemClock();

}  // namespace hokc
