#pragma once
// The platform's failure mechanism: every failure the engine reports to a host
// is an EngineError carrying the exact text the host will read back.
#include <stdexcept>
#include <string>

namespace tv {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& message) { throw EngineError(message); }

}  // namespace tv
