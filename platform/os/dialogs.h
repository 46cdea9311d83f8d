#pragma once
// The two questions a render to file may ask the user.
#include <optional>
#include <string>

namespace tv::os {

// The system's save-picture dialog; no value when the user cancels or no
// dialog can be shown.
std::optional<std::string> askSavePictureName();

// A yes/no confirmation box; false when it cannot be shown.
bool confirmYesNo(const std::string& text);

// An error box with an OK button, waited on until the user closes it. Where
// the system has no message boxes (Linux), nothing is shown.
void showErrorBox(const std::string& text);

}  // namespace tv::os
