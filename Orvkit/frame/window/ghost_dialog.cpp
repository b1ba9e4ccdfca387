/*
 * Restores a window's position from the profile when the window initialises, and writes later
 * moves back to the same entry. m_bRememberPosition links the two halves: it is off until
 * OnInitDialog runs, and a failed write turns it off again.
 */
#include "frame/window/ghost_dialog.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/state/message_gate.h"
#include "platform/profile_store.h"
#include "platform/run_window_ids.h"

namespace {
const char kSection[] = "DLL";
const char kEntry[] = "WindowPlacement";
}  // namespace

CGhostDialog::CGhostDialog(unsigned templateId, void* parent)
    : CDialog(templateId, parent), m_bRememberPosition(false) {}

CGhostDialog::CGhostDialog(void* parent) : CDialog(orv::IDD_GHOST_DEFAULT, parent), m_bRememberPosition(false) {}

int CGhostDialog::OnInitDialog() {
  m_bRememberPosition = true;
  std::vector<unsigned char> stored;
  // Only an entry of exactly two ints is a position.
  if (orv::CurrentProfileStore().GetProfileBinary(kSection, kEntry, stored) && stored.size() == 8) {
    int32_t xy[2];
    std::memcpy(xy, stored.data(), sizeof xy);
    SetWindowPos(xy[0], xy[1], true);
  }
  return 1;
}

void CGhostDialog::OnMove(int x, int y) {
  if (m_bRememberPosition) {
    const int32_t xy[2] = {x, y};
    // The result of the write becomes the flag, so one failure ends the storing until OnInitDialog
    // runs again. The move itself still goes on to CDialog.
    m_bRememberPosition = orv::CurrentProfileStore().WriteProfileBinary(kSection, kEntry, xy, sizeof xy);
  }
  CDialog::OnMove(x, y);
}

int CGhostDialog::GatedMessageBox(const char* text, const char* caption, unsigned type) {
  if (PopupsEnabled()) return MessageBox(text, caption, type);
  return orv::DefaultMessageBoxAnswer(type);
}
