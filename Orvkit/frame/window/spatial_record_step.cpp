#include "frame/window/spatial_record_step.h"

#include "frame/window/run_dialog.h"
#include "frame/state/shared_globals.h"
#include "platform/message_box.h"

namespace orv {

bool SpatialStartUsable(CRunDialog& dialog, bool regular, bool outOfMemory) {
  if (regular) return true;
  if (outOfMemory) {
    dialog.ReportOutOfMemory();
    return false;
  }
  dialog.GatedMessageBox("The spatial information matrix of this design is singular", "Error",
                         MB_ICONHAND);
  dialog.StopSearch();
  return false;
}

void LoadOutputDesign(int*** layout, int replicates, int rows, int columns) {
  for (int q = 0; q < replicates; ++q)
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) layout[q][i][j] = g_OutputDesign[q][i][j];
}

void StoreOutputDesign(const OwnedCube<int>& layout) {
  for (int q = 0; q < layout.planeCount(); ++q)
    for (int i = 0; i < layout.rowCount(); ++i)
      for (int j = 0; j < layout.colCount(); ++j) g_OutputDesign[q][i][j] = layout[q][i][j];
}

}  // namespace orv
