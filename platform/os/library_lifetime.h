#pragma once
// Threads that outlive a call run this library's code while they sleep
// between calls. A host that unloaded the library (FreeLibrary, dlclose)
// would leave them in unmapped memory, to crash when they next wake. Once
// such a thread exists, the library stays loaded for the rest of the process:
// unloading it then only gives back the host's reference.
namespace tv::os {

// Marks the module holding this library's code as never to be unloaded (a
// program linked with it statically has nothing to mark). Calls after the
// first do nothing.
void keepLibraryLoaded();

}  // namespace tv::os
