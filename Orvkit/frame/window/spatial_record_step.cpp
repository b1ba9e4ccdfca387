/*
 * Decides whether a spatial stage may start, first from the shape of the held design, then from
 * its information matrix; each refusal is reported through the dialog before false is returned.
 */
#include "frame/window/spatial_record_step.h"

#include "frame/window/run_dialog.h"
#include "frame/state/shared_globals.h"
#include "platform/message_box.h"

namespace orv {

bool SpatialStartHeld(CRunDialog& dialog, bool sizesFit, int replicates, int rows, int columns,
                      const char* needs) {
  const OutputDesignLayout held = HeldOutputDesignShape();
  if (g_OutputDesign != nullptr && sizesFit && held.replicates == replicates &&
      held.rows == rows && held.columns == columns)
    return true;
  dialog.RefuseParameters(needs);
  return false;
}

bool SpatialStartUsable(CRunDialog& dialog, bool regular, bool outOfMemory) {
  if (regular) return true;
  // Tested before the singular case, because a failed allocation also leaves regular false and
  // would otherwise be reported as a singular design.
  if (outOfMemory) {
    dialog.ReportOutOfMemory();
    return false;
  }
  dialog.RefuseParameters("The spatial information matrix of this design is singular");
  return false;
}

}  // namespace orv
