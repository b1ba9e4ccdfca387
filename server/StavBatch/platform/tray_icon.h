// The notification-area icon. This platform has no notification area: adding
// and deleting the icon do nothing but are counted, for the tests.
#pragma once

#include <string>

namespace stav::platform {

struct TrayIconRecord {
  int added = 0;
  int deleted = 0;
  std::string tip;
};

void AddTrayIcon(unsigned identifier, const std::string& tip);
void DeleteTrayIcon(unsigned identifier);

TrayIconRecord& TrayIconLog();

}  // namespace stav::platform
