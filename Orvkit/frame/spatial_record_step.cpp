/*
 * Reports a singular spatial start through the dialog, then stops its search, in that order.
 */
#include "frame/spatial_record_step.h"

#include "frame/run_dialog.h"
#include "platform/message_box.h"

namespace orv {

void EndOnSingularSpatialStart(CRunDialog& dialog) {
  dialog.GatedMessageBox("The spatial information matrix of this design is singular", "Error",
                         MB_ICONHAND);
  dialog.StopSearch();
}

}  // namespace orv
