// The entry points of the engine library StavServer and the callbacks it is
// given. All take and return plain values: ints, addresses and NUL-terminated
// character strings.
#pragma once

#include <cstdint>

extern "C" {

// The five callbacks, in the order exp_SetCallbacks takes them.
typedef void (*PostToWindowCallback)(int unused, int target, unsigned message, int wParam,
                                     int lParam, int postToSelf);
typedef void (*SendCopyDataCallback)(int target, int dwData, void* data, int cbData);
typedef int (*NotifyClientCallback)(std::intptr_t value);
typedef int (*StartGraphicsViewerCallback)(int mode, int arg, const char* args);
typedef int (*AskQuestionCallback)(const char* caption, const char* message, int buttons,
                                   int icon);

typedef void (*SetCallbacksEntry)(PostToWindowCallback, SendCopyDataCallback,
                                  NotifyClientCallback, StartGraphicsViewerCallback,
                                  AskQuestionCallback);
// Resolved but never called by the batch host.
typedef int (*UnusedEntry)();
typedef int (*TerminateEntry)();
// sizes: real, integer and character data-space sizes; one: 1; mode: 0;
// result: 3 before the call, the job's result after it; extra: 0.
typedef int (*RunEntry)(int* sizes, int one, int* mode, int* result, int* extra);
typedef int (*SetCommandEntry)(const char* command);

}  // extern "C"
