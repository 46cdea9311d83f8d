#include <windows.h>

#include "platform/os/system_colors.h"

namespace tv::os {

uint32_t systemColor(int index) { return static_cast<uint32_t>(GetSysColor(index)) & 0x00FFFFFFu; }

}  // namespace tv::os
