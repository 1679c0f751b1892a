// The codes of the application's message box, shared by the logic that asks a question
// and the window that shows it.
#pragma once

#include <cstdint>

namespace velmora {

// Button style codes: 0, 1 and 64 show the OK button alone; 4, 36 and 292 show Yes and No.
inline constexpr int kStyleOk = 0;
inline constexpr int kStyleOkOnly = 1;
inline constexpr int kStyleInformation = 64;
inline constexpr int kStyleYesNo = 4;
inline constexpr int kStyleYesNoQuestion = 36;
inline constexpr int kStyleYesNoQuestionDefaultNo = 292;
// Style code handed to a message handler for the system's standard box.
inline constexpr int kStyleStandardBox = -1;

// Results.
inline constexpr int16_t kResultOk = 1;
inline constexpr int16_t kResultYes = 6;
inline constexpr int16_t kResultNo = 7;

}  // namespace velmora
