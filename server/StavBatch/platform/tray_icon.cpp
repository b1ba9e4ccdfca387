/*
 * Counts added and deleted icons and keeps the last tip in one record shared by the program.
 */
#include "platform/tray_icon.h"

namespace stav::platform {

TrayIconRecord& TrayIconLog() {
  static TrayIconRecord record;
  return record;
}

void AddTrayIcon(unsigned, const std::string& tip) {
  ++TrayIconLog().added;
  TrayIconLog().tip = tip;
}

void DeleteTrayIcon(unsigned) { ++TrayIconLog().deleted; }

}  // namespace stav::platform
