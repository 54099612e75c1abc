// Lets a test program see the Windows API as Windows 7 SP1 without updates shows it: from then on
// GetProcAddress, called by the program's own code, finds none of the functions newer than that
// which the program looks up, while every other lookup and the system's own code go on as before.
#pragma once

namespace testing_support {

// Call before the first lookup: toolkit::NewerFunctions keeps its first answer. False when this
// program's import of GetProcAddress could not be replaced.
bool HideNewerFunctions();

} // namespace testing_support
