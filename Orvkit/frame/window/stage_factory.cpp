#include "frame/window/stage_factory.h"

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
#include "frame/window/run_dialog.h"
#include "rowcol/resolvable_rowcol_run_dialog.h"
#include "rowcol/rowcol_run_dialog.h"
#include "rowcol/spatial_rowcol_run_dialog.h"

namespace orv {
namespace {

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
  return "";
}

StageFactory StageFactory::WithLibraryStages() {
  StageFactory factory;
  factory.Register(StageKind::kOrvAnn,
                   [](void* parent) { return std::make_unique<COrvAnnRunDialog>(parent); });
  factory.Register(StageKind::kPrep,
                   [](void* parent) { return std::make_unique<CPREPRunDialog>(parent); });
  factory.Register(StageKind::kNonResBlock,
                   [](void* parent) { return std::make_unique<CNONRESBLOCKRunDialog>(parent); });
  factory.Register(StageKind::kNonResTr2RowCol, [](void* parent) {
    return std::make_unique<CNONRESTR2ROWCOLRunDialog>(parent);
  });
  factory.Register(StageKind::kResContRowCol, [](void* parent) {
    return std::make_unique<CRESCONTROWCOLRunDialog>(parent);
  });
  factory.Register(StageKind::kResBlock,
                   [](void* parent) { return std::make_unique<CRESBLOCKdlg>(parent); });
  factory.Register(StageKind::kResUnequalBlock, [](void* parent) {
    return std::make_unique<CRESUNEQUALBLOCKRunDialog>(parent);
  });
  factory.Register(StageKind::kResAlphaBlock, [](void* parent) {
    return std::make_unique<CRESALPHABLOCKRunDialog>(parent);
  });
  factory.Register(StageKind::kResAlphaSpatialBlock, [](void* parent) {
    return std::make_unique<CRESALPHASPATIALBLOCKRunDialog>(parent);
  });
  factory.Register(StageKind::kResSpatialRowCol, [](void* parent) {
    return std::make_unique<CRESSPATIALROWCOLRunDialog>(parent);
  });
  factory.Register(StageKind::kResSpatialBlock, [](void* parent) {
    return std::make_unique<CRESSPATIALBLOCKRunDialog>(parent);
  });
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

void StageFactory::Register(StageKind kind, StageMaker maker) {
  m_Makers[Index(kind)] = std::move(maker);
}

bool StageFactory::Has(StageKind kind) const { return static_cast<bool>(m_Makers[Index(kind)]); }

std::unique_ptr<CRunDialog> StageFactory::Make(StageKind kind, void* parent) const {
  const StageMaker& maker = m_Makers[Index(kind)];
  return maker ? maker(parent) : nullptr;
}

const StageFactory& CurrentStageFactory() {
  static const StageFactory library = StageFactory::WithLibraryStages();
  return g_CurrentFactory ? *g_CurrentFactory : library;
}

void SetStageFactory(const StageFactory* factory) { g_CurrentFactory = factory; }

}  // namespace orv
