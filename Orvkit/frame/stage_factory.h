#pragma once
// The search stages the driver can run, one per run-window class.

namespace orv {

enum class StageKind {
  kOrvAnn,                // COrvAnnRunDialog: cyclic block designs
  kNonResBlock,           // CNONRESBLOCKRunDialog
  kResBlock,              // CRESBLOCKdlg
  kResUnequalBlock,       // CRESUNEQUALBLOCKRunDialog
  kResAlphaBlock,         // CRESALPHABLOCKRunDialog
  kPrep,                  // CPREPRunDialog: partially replicated designs
  kNonResTr2RowCol,       // CNONRESTR2ROWCOLRunDialog
  kResContRowCol,         // CRESCONTROWCOLRunDialog
  kResSpatialBlock,       // CRESSPATIALBLOCKRunDialog
  kResSpatialRowCol,      // CRESSPATIALROWCOLRunDialog
  kResAlphaSpatialBlock,  // CRESALPHASPATIALBLOCKRunDialog
  kResFactBlock,          // CRESFACTBLOCKRunDialog
  kResAlphaFactBlock,     // CRESALPHAFACTBLOCKRunDialog
  kNonResFactBlock,       // CNONRESFACTBLOCKRunDialog
  kResFactRowCol,         // CRESFACTROWCOLRunDialog
  kNonResFactRowCol,      // CNONRESFACTROWCOLRunDialog
};

constexpr int kStageKindCount = 16;

// The run-window class name of a stage kind.
const char* StageClassName(StageKind kind);

}  // namespace orv
