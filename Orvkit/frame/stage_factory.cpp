/*
 * Maps each stage kind to a fixed class name string through one switch. The strings are literals,
 * so the returned pointer stays valid for the whole run and must not be freed.
 */
#include "frame/stage_factory.h"

namespace orv {

const char* StageClassName(StageKind kind) {
  switch (kind) {
    case StageKind::kOrvAnn: return "COrvAnnRunDialog";
    case StageKind::kNonResBlock: return "CNONRESBLOCKRunDialog";
    // The names follow no single pattern, so they can't be built from the enumerators: this one
    // ends in dlg, not RunDialog.
    case StageKind::kResBlock: return "CRESBLOCKdlg";
    case StageKind::kResUnequalBlock: return "CRESUNEQUALBLOCKRunDialog";
    case StageKind::kResAlphaBlock: return "CRESALPHABLOCKRunDialog";
    case StageKind::kPrep: return "CPREPRunDialog";
    case StageKind::kNonResTr2RowCol: return "CNONRESTR2ROWCOLRunDialog";
    case StageKind::kResContRowCol: return "CRESCONTROWCOLRunDialog";
    case StageKind::kResSpatialBlock: return "CRESSPATIALBLOCKRunDialog";
    case StageKind::kResSpatialRowCol: return "CRESSPATIALROWCOLRunDialog";
    case StageKind::kResAlphaSpatialBlock: return "CRESALPHASPATIALBLOCKRunDialog";
    case StageKind::kResFactBlock: return "CRESFACTBLOCKRunDialog";
    case StageKind::kResAlphaFactBlock: return "CRESALPHAFACTBLOCKRunDialog";
    case StageKind::kNonResFactBlock: return "CNONRESFACTBLOCKRunDialog";
    case StageKind::kResFactRowCol: return "CRESFACTROWCOLRunDialog";
    case StageKind::kNonResFactRowCol: return "CNONRESFACTROWCOLRunDialog";
  }
  // Reached only by a value that matches no case, so callers get an empty string, not null.
  return "";
}

}  // namespace orv
