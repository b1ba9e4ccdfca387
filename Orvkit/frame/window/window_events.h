#pragma once
// What every run window does around its search, shared by CRunDialog and the
// crossover window, which have no common search base: the message pump and
// the search run guarded against a failed allocation.
#include <new>
#include <stdexcept>

#include "platform/events.h"

namespace orv {

// Every event waiting for the window is handed to its handler (Stop ->
// StopSearch, close -> OnClose, move -> OnMove), and an interrupt request (a
// host's Ctrl-C) counts as a close request. Never blocks.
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

// The window's RunDesign; an allocation that fails anywhere in it is
// reported through the window's ReportOutOfMemory.
template <typename Window>
void RunWindowSearch(Window& window) {
  try {
    window.RunDesign();
  } catch (const std::bad_alloc&) {
    window.ReportOutOfMemory();
  } catch (const std::length_error&) {
    window.ReportOutOfMemory();
  }
}

}  // namespace orv
