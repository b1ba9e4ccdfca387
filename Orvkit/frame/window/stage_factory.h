#pragma once
// The search stages the driver can run, one per run-window class, and the
// one factory through which the driver makes their windows. Tests replace the
// current factory with one that makes test doubles.
#include <functional>
#include <memory>

#include "frame/search/search_values.h"

class CRunDialog;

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
  kNonResFactRowCol,      // CNONRESFACTROWCOLRunDialog (keep last)
};

// Tables indexed by StageKind hold this many entries.
constexpr int kStageKindCount = 16;
static_assert(kStageKindCount == static_cast<int>(StageKind::kNonResFactRowCol) + 1,
              "kStageKindCount must count every StageKind");

// The run-window class name of a stage kind.
const char* StageClassName(StageKind kind);

// The row of the search values each stage kind searches with, in StageKind
// order (the two non-resolvable factorial stages share the factorial row).
constexpr SearchKind kStageSearchKinds[kStageKindCount] = {
    SearchKind::kCyclic,                         // kOrvAnn
    SearchKind::kNonResolvableBlock,             // kNonResBlock
    SearchKind::kResolvableBlock,                // kResBlock
    SearchKind::kUnequalBlock,                   // kResUnequalBlock
    SearchKind::kAlpha,                          // kResAlphaBlock
    SearchKind::kPartiallyReplicated,            // kPrep
    SearchKind::kTwoStageRowColumn,              // kNonResTr2RowCol
    SearchKind::kResolvableRowColumn,            // kResContRowCol
    SearchKind::kSpatialBlock,                   // kResSpatialBlock
    SearchKind::kSpatialRowColumn,               // kResSpatialRowCol
    SearchKind::kSpatialAlpha,                   // kResAlphaSpatialBlock
    SearchKind::kResolvableFactorialBlock,       // kResFactBlock
    SearchKind::kFactorialAlpha,                 // kResAlphaFactBlock
    SearchKind::kFactorial,                      // kNonResFactBlock
    SearchKind::kResolvableFactorialRowColumn,   // kResFactRowCol
    SearchKind::kFactorial,                      // kNonResFactRowCol
};
constexpr SearchKind SearchKindOf(StageKind kind) {
  return kStageSearchKinds[static_cast<int>(kind)];
}

// Makes a stage's window for a parent handle (null: no parent).
using StageMaker = std::function<std::unique_ptr<CRunDialog>(void* parent)>;

class StageFactory {
 public:
  StageFactory() = default;
  // A factory holding every stage the library has built (registered in
  // frame/driver/stage_registrations.cpp, above the families).
  static StageFactory WithLibraryStages();

  void Register(StageKind kind, StageMaker maker);
  bool Has(StageKind kind) const;
  // Null when no stage of this kind is registered.
  std::unique_ptr<CRunDialog> Make(StageKind kind, void* parent) const;

 private:
  StageMaker m_Makers[kStageKindCount];
};

// The factory the driver uses: the library's stages unless replaced.
const StageFactory& CurrentStageFactory();
// Replaces the current factory (null restores the library's); the factory
// must outlive its use.
void SetStageFactory(const StageFactory* factory);

}  // namespace orv
