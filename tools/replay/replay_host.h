#pragma once
// The part of the replay tool that differs between the builds: getting the
// library loaded without it recording this run, finding an export's address
// in it, and a window of the replay's own for viewers. Everything else
// (reading the session, calling, comparing) is main.cpp, shared.
#include <string>

// Every export's address travels as this type and is called as its own type
// (export_dispatch.inc).
using TvAnyExport = void (*)(void);

namespace replay {

// Makes the library ready to call, never recording: the library reads
// TORVANE_RECORD when it loads, and a replay that recorded would write over
// the session it plays. May start the program again (argv) to get there.
// False, with the reason in `why`, if the library cannot be had.
bool loadLibrary(char** argv, std::string& why);

// The export's address, or null if the library has no such export.
TvAnyExport lookup(const char* name);

// A window to put recorded viewers in, as the library takes a window handle
// (a real); 0 if none can be made. Made at the first call.
double window();

}  // namespace replay
