/*
 * Maps each stage kind to the maker of its run window and to a class name. Makers sit in a table
 * indexed by the kind; Register fills an entry, and Has and Make read it. Callers reach the table
 * through CurrentStageFactory, which gives the factory set last or, with none set, the library's
 * own.
 */
#include "frame/window/stage_factory.h"

#include <memory>

#include "frame/window/run_dialog.h"

namespace orv {
namespace {

// Not owned: a factory set here must outlive its use, and null selects the library stages.
const StageFactory* g_CurrentFactory = nullptr;

size_t Index(StageKind kind) { return static_cast<size_t>(kind); }

}  // namespace

const char* StageClassName(StageKind kind) {
  switch (kind) {
    case StageKind::kOrvAnn: return "COrvAnnRunDialog";
    case StageKind::kNonResBlock: return "CNONRESBLOCKRunDialog";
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
  // Reached only for a value outside the cases above, so the result is never null.
  return "";
}

void StageFactory::Register(StageKind kind, StageMaker maker) {
  m_Makers[Index(kind)] = std::move(maker);
}

bool StageFactory::Has(StageKind kind) const { return static_cast<bool>(m_Makers[Index(kind)]); }

std::unique_ptr<CRunDialog> StageFactory::Make(StageKind kind, void* parent) const {
  const StageMaker& maker = m_Makers[Index(kind)];
  // An empty maker cannot be called, so a kind without one yields a null pointer that the caller
  // must check.
  return maker ? maker(parent) : nullptr;
}

const StageFactory& CurrentStageFactory() {
  // Built once, on the first call, even when another factory is set.
  static const StageFactory library = StageFactory::WithLibraryStages();
  return g_CurrentFactory ? *g_CurrentFactory : library;
}

void SetStageFactory(const StageFactory* factory) { g_CurrentFactory = factory; }

}  // namespace orv
