/*
 * Turns the engine's plain integer requests into window messages, copied data and message boxes.
 * The target number is resolved to a window on each call; without a window the request is dropped,
 * or PostToWindow may post to the program itself. Question codes become box flags on the way out,
 * and the box's answer becomes a callback code on the way back.
 */
#include "engine_callbacks.h"

#include <string>

#include "platform/message_box.h"
#include "platform/window_system.h"
#include "window_finders.h"

namespace stav {

namespace {

platform::WindowHandle TargetWindow(int target) {
  if (target == kTargetClient) return FindClientWindow();
  if (target == kTargetViewer) return FindViewerWindow();
  return 0;
}

}  // namespace

extern "C" void PostToWindow(int, int target, unsigned message, int wParam, int lParam,
                             int postToSelf) {
  // The fallback carries nothing of the request: message 0x500 with parameters 1 and 2 becomes
  // kMessageToSelf with zeros.
  if (const platform::WindowHandle window = TargetWindow(target))
    platform::Windows().PostMessage(window, message, wParam, lParam);
  else if (postToSelf == 1)
    platform::Windows().PostMessage(0, kMessageToSelf, 0, 0);
}

extern "C" void SendCopyData(int target, int dwData, void* data, int cbData) {
  if (const platform::WindowHandle window = TargetWindow(target))
    platform::Windows().SendCopyData(window, FindServerWindow(), dwData, data, cbData);
}

extern "C" int NotifyClient(std::intptr_t value) {
  const platform::WindowHandle client = FindClientWindow();
  return client ? platform::Windows().PostMessage(client, kMessageNotify, value, value) : 0;
}

unsigned QuestionStyle(int buttons, int icon) {
  using namespace platform;
  unsigned style = MB_TOPMOST | MB_SETFOREGROUND;
  // Button codes other than 2, 3 and 4 give a plain OK box, so 0 or -1 still shows something that
  // can be answered.
  style |= buttons == 2 ? MB_OKCANCEL : buttons == 3 ? MB_YESNO : buttons == 4 ? MB_YESNOCANCEL : MB_OK;
  style |= icon == 2   ? MB_ICONEXCLAMATION
           : icon == 3 ? MB_ICONQUESTION
           : icon == 4 ? MB_ICONINFORMATION
                       : MB_ICONHAND;
  return style;
}

int QuestionAnswer(int boxAnswer) {
  switch (boxAnswer) {
    case platform::IDOK: return 1;
    case platform::IDYES: return 4;
    case platform::IDNO: return 3;
    default: return 2;
  }
}

extern "C" int AskQuestion(const char* caption, const char* message, int buttons, int icon) {
  // The warning beep needs a sound device; this platform has none.
  return QuestionAnswer(platform::ShowMessageBox(caption ? caption : "", message ? message : "",
                                                 QuestionStyle(buttons, icon)));
}

}  // namespace stav
