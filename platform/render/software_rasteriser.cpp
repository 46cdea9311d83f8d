#include "platform/render/software_rasteriser.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/os/processors.h"
#include "platform/render/gl.h"

namespace tv {

bool softwareRasteriser() {
    static const bool software = [] {
        const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string name = r ? r : "";
        for (const char* sw : {"llvmpipe", "softpipe", "swrast"})
            if (name.find(sw) != std::string::npos) return true;
        return false;
    }();
    return software;
}

size_t rasteriserWorkers() {
    static const size_t workers = [] {
        long n = os::usableProcessors();
        if (const char* set = std::getenv("LP_NUM_THREADS")) {
            char* end = nullptr;
            const long v = std::strtol(set, &end, 10);
            if (end != set && v >= 0) n = v;
        }
        return static_cast<size_t>(std::clamp(n, 0L, 16L));
    }();
    return workers;
}

}  // namespace tv
