#pragma once

namespace tv {

// One step of time: how long it lasted and the time it reached, in seconds.
struct TProgressTimes {
    double deltaTime = 0;
    double newTime = 0;
};

}  // namespace tv
