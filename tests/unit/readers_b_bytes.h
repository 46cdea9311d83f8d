#pragma once
#include "tests/support/model_fixture.h"

namespace readers_b {
using tvtest::Bytes;
using tvtest::load;
using tvtest::loadError;
inline int triangles(const tv::TMeshModel& m) { return static_cast<int>(tvtest::triangleCount(m)); }
}  // namespace readers_b
