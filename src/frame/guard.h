#pragma once
// The error boundary: no exception crosses into the host. An export's body
// runs inside guard(); a failure stores its message for EngineGetLastError
// and the export returns 0 (or an empty text). What the body did before the
// failure stays done.
#include <exception>
#include <new>
#include <string>

#include "platform/core/error.h"

namespace tv::frame {

void setLastError(const std::string& message);
const std::string& lastError();

template <class F>
double guard(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        setLastError("out of memory");
    } catch (const std::exception& e) {
        setLastError(e.what());
    } catch (...) {
        setLastError("unknown failure");
    }
    return 0.0;
}

template <class F>
const char* guardText(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        setLastError("out of memory");
    } catch (const std::exception& e) {
        setLastError(e.what());
    } catch (...) {
        setLastError("unknown failure");
    }
    return "";
}

}  // namespace tv::frame
