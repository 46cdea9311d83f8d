#include "src/frame/args.h"

#include "platform/os/system_colors.h"

namespace tv::frame {

TColorVector toColour(double x) {
    int32_t c = toInt(x);
    if (c < 0) return colorFromRGB(os::systemColor(c & 0xFF));
    return colorFromRGB(static_cast<uint32_t>(c) & 0x00FFFFFFu);
}

}  // namespace tv::frame
