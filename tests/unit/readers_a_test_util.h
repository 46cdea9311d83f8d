#pragma once
#include "tests/support/model_fixture.h"

namespace readers_a {
using tvtest::Bytes;
using tvtest::indicesInRange;
using tvtest::load;
using tvtest::loadError;
using tvtest::readFile;
using tvtest::triangleCount;
}  // namespace readers_a
