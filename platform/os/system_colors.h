#pragma once
#include <cstdint>

namespace tv::os {
// The current colour of a system colour index as 0x00BBGGRR; 0 (black) for an
// index the system does not define.
uint32_t systemColor(int index);
}
