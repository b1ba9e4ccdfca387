// The callbacks through which the engine reaches the host system's other
// programs; the engine calls them on the thread that runs its job.
#pragma once

#include <cstdint>

namespace stav {

// Targets of the window callbacks.
enum CallbackTarget { kTargetClient = 0, kTargetViewer = 1 };

// Private window messages.
constexpr unsigned kMessageToSelf = 0x403;        // WM_USER + 3
constexpr unsigned kMessageNotify = 0x46F;        // WM_USER + 111
constexpr unsigned kMessageViewerRunning = 0x473; // WM_USER + 115
constexpr unsigned kMessageViewerStart = 0x4CF;   // WM_USER + 207

extern "C" {
void PostToWindow(int unused, int target, unsigned message, int wParam, int lParam,
                  int postToSelf);
void SendCopyData(int target, int dwData, void* data, int cbData);
int NotifyClient(std::intptr_t value);
int AskQuestion(const char* caption, const char* message, int buttons, int icon);
}

// The message-box style of a question's buttons and icon.
unsigned QuestionStyle(int buttons, int icon);
// The callback's answer code of a message-box answer: OK 1, Yes 4, No 3, else 2.
int QuestionAnswer(int boxAnswer);

}  // namespace stav
