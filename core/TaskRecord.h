#pragma once

#include <cstdint>

namespace hokc {

struct TaskRecord {
    double Time = 0.0;         // seconds credited while the task was current
    std::int32_t Answer = -1;  // option 1..8, -1 for none
};

}  // namespace hokc
