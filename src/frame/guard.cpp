#include "src/frame/guard.h"

namespace tv::frame {

namespace {
std::string& storage() {
    static std::string s;
    return s;
}
}  // namespace

void setLastError(const std::string& message) {
    try {
        storage() = message;
    } catch (...) {
        storage().clear();
    }
}

const std::string& lastError() { return storage(); }

}  // namespace tv::frame
