#pragma once
// Driver work done in the share root instead of the context that asks for it.
//
// A software rasteriser gives every GL context a code generator of its own,
// and each code generator leaves a few bytes of every kind of code it builds
// in a table that lives as long as the process. Those bytes land among the
// memory the context's other work frees and keep its pages resident: a host
// that makes new viewers level after level grows by a page or so for each
// such build in each new context. Work whose driver code does not depend on
// the context it runs in (selection, generated mipmaps) is done in the share
// root, which lives as long as the process, so the driver builds that code
// once. Hardware drivers keep doing it where it is asked for.
#include <functional>

namespace tv {

// Whether work of that kind goes to the share root here. A GL context must be
// current.
bool workGoesToShareRoot();

// Runs work with the share root current, then makes current again what was
// (whose state it leaves alone). False, without running it, when the share
// root cannot be made current.
bool inShareRoot(const std::function<void()>& work);

}  // namespace tv
