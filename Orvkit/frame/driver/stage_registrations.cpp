// The library's search stages: every run-window class the driver can make,
// registered by its stage kind. The families' run windows are known here,
// above them, and nowhere below.
#include <memory>

#include "blocks/alpha_run_dialog.h"
#include "blocks/alpha_spatial_run_dialog.h"
#include "blocks/cyclic_run_dialog.h"
#include "blocks/nonres_block_run_dialog.h"
#include "blocks/prep_run_dialog.h"
#include "blocks/resolvable_block_run_dialog.h"
#include "blocks/spatial_block_run_dialog.h"
#include "blocks/unequal_block_run_dialog.h"
#include "factorial/factorial_run_dialogs.h"
#include "rowcol/resolvable_rowcol_run_dialog.h"
#include "rowcol/rowcol_run_dialog.h"
#include "rowcol/spatial_rowcol_run_dialog.h"
#include "frame/window/stage_factory.h"

namespace orv {

// Builds the factory in a local and hands it back by value. The makers capture nothing, so they
// hold no reference to that local and stay usable after this function returns. Each kind appears
// once, so no two entries compete for the same one.
StageFactory StageFactory::WithLibraryStages() {
  StageFactory factory;
  // The window comes into being when the maker is called, not here. The caller then owns it alone
  // through the unique_ptr, while parent is passed on as an untyped pointer.
  factory.Register(StageKind::kOrvAnn,
                   [](void* parent) { return std::make_unique<COrvAnnRunDialog>(parent); });
  factory.Register(StageKind::kPrep,
                   [](void* parent) { return std::make_unique<CPREPRunDialog>(parent); });
  factory.Register(StageKind::kNonResBlock,
                   [](void* parent) { return std::make_unique<CNONRESBLOCKRunDialog>(parent); });
  // All the makers have the same signature, so the compiler cannot notice a class paired with the
  // wrong kind. Check the pair by eye when adding or moving one.
  factory.Register(StageKind::kNonResTr2RowCol, [](void* parent) {
    return std::make_unique<CNONRESTR2ROWCOLRunDialog>(parent);
  });
  factory.Register(StageKind::kResContRowCol, [](void* parent) {
    return std::make_unique<CRESCONTROWCOLRunDialog>(parent);
  });
  // This class name ends in dlg, so a search for the RunDialog suffix misses it.
  factory.Register(StageKind::kResBlock,
                   [](void* parent) { return std::make_unique<CRESBLOCKdlg>(parent); });
  factory.Register(StageKind::kResUnequalBlock, [](void* parent) {
    return std::make_unique<CRESUNEQUALBLOCKRunDialog>(parent);
  });
  factory.Register(StageKind::kResAlphaBlock, [](void* parent) {
    return std::make_unique<CRESALPHABLOCKRunDialog>(parent);
  });
  // A maker receives only the parent, so the choice between this stage and kResSpatialBlock must
  // already be settled in the kind that is asked for.
  factory.Register(StageKind::kResAlphaSpatialBlock, [](void* parent) {
    return std::make_unique<CRESALPHASPATIALBLOCKRunDialog>(parent);
  });
  factory.Register(StageKind::kResSpatialRowCol, [](void* parent) {
    return std::make_unique<CRESSPATIALROWCOLRunDialog>(parent);
  });
  factory.Register(StageKind::kResSpatialBlock, [](void* parent) {
    return std::make_unique<CRESSPATIALBLOCKRunDialog>(parent);
  });
  // No design settings go through the constructor; they must reach the window by another route.
  factory.Register(StageKind::kNonResFactBlock, [](void* parent) {
    return std::make_unique<CNONRESFACTBLOCKRunDialog>(parent);
  });
  factory.Register(StageKind::kNonResFactRowCol, [](void* parent) {
    return std::make_unique<CNONRESFACTROWCOLRunDialog>(parent);
  });
  factory.Register(StageKind::kResFactBlock,
                   [](void* parent) { return std::make_unique<CRESFACTBLOCKRunDialog>(parent); });
  factory.Register(StageKind::kResFactRowCol,
                   [](void* parent) { return std::make_unique<CRESFACTROWCOLRunDialog>(parent); });
  factory.Register(StageKind::kResAlphaFactBlock, [](void* parent) {
    return std::make_unique<CRESALPHAFACTBLOCKRunDialog>(parent);
  });
  // Stages not registered here end their request with "No design generated".
  return factory;
}

}  // namespace orv
