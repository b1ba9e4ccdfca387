#pragma once
// The message pump of the run windows: every event waiting for the window is
// handed to its handler (Stop -> StopSearch, close -> OnClose, move ->
// OnMove), and an interrupt request (a host's Ctrl-C) counts as a close
// request. Never blocks. Shared by CRunDialog and the crossover window,
// which have no common search base.
#include "platform/events.h"

namespace orv {

template <typename Window>
void PumpWindowEvents(Window& window) {
  EventSource& source = CurrentEventSource();
  source.BeginPump();
  RunEvent event;
  while (source.Next(event)) {
    switch (event.kind) {
      case RunEventKind::Stop:
        window.StopSearch();
        break;
      case RunEventKind::Close:
        window.OnClose();
        break;
      case RunEventKind::Move:
        window.OnMove(event.x, event.y);
        break;
    }
  }
  if (TakeInterrupt()) window.OnClose();
}

}  // namespace orv
