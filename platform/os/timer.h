#pragma once
// The high-resolution performance counter, in seconds from an arbitrary origin.
namespace tv::os {
double performanceCounterSeconds();
}
