#pragma once
// What a host can call: two design calls (the whole request as arguments, or
// a request file), the settings kept between calls, and the owner class of a
// design object for hosts that drive one slot by slot.
//
// Every export runs on the caller's thread and must not be called
// concurrently or re-entrantly: the searches share library-wide work areas.
#include <memory>

#include "frame/api/design_object.h"
#include "frame/records/qel_enums.h"
#include "platform/export.h"

extern "C" {

// One design call. Outputs are written only on status 800; the column
// outputs receive the addresses of library-owned columns (null for a column
// the design has none of), valid until the next design call.
ORV_EXPORT int Orvane(
    int bBlockDesign, int iResolvable, int iTreatments, int iBlocks, int iPlots, int iRows,
    int iColumns, int iReplicates, int bTwoStage, int bAlpha, int bCyclic, int bSpatial,
    int iSpatialType, double fSpatialDecayFactor, int iLatinizedBlocks, int iLatinizedRows,
    int iLatinizedColumns, int iReplicateGroups, const int* ReplicateGroupSizes,
    int iTreatmentFactors, const int* FactorLevels, int iTreatmentGroups,
    const int* pTreatmentGroupSizes, int iSeedAnnealing, int iSeedRandomization,
    int iNumberOfLocations, int iUnitsPerLocation, double fUnitsPerBlock,
    int iBlocksizeReplicatedTreatments, int bShowProgress, double fTimeStage1, double fTimeStage2,
    double fTimeSpatial, int* piNumberOfPlots, int** pReplicateFactor, int** pPlotFactor,
    int** pBlockFactor, int** pRowFactor, int** pColumnFactor, int* piNumberOfTreatmentValues,
    int** pTreatmentFactor, int iReserved);

// One design call from a request file; the answer file receives the status
// line or the design. On 404 (the request cannot be read) and 405 (the
// answer cannot be created or written) errno holds the system's reason.
ORV_EXPORT int Orvane_StavRelCall(const char* requestPath, const char* answerPath);

ORV_EXPORT void Orvane_enablePopups(int enable);
ORV_EXPORT void Orvane_setParent(void* parent);
ORV_EXPORT void* Orvane_getParent();

// Asks the running search to close, as closing its window would: the search
// stops and keeps its best design. Safe to call from a signal handler.
ORV_EXPORT void Orvane_requestClose();

// Takes a close request that nothing of the design call took (it came after
// the search and the writing of its design, while the answer was written):
// 1 when there was one, else 0. Safe to call from a signal handler.
ORV_EXPORT int Orvane_takeInterrupt();

// 1 when a close request during the last design call came after its search
// and ended only the design log's recount of the efficiency factor (the
// design was written, its log gives the search's figure), else 0.
ORV_EXPORT int Orvane_recountInterrupted();

// Removes the temporary file of an answer being written, if any. Safe to
// call from a signal handler: a host that ends on a signal calls it first.
ORV_EXPORT void Orvane_removeTemporaryFiles();

}  // extern "C"

// These two carry their enumeration in their exported names.
ORV_EXPORT void Orvane_logOption(ELogOption option);
ORV_EXPORT void Orvane_reportMode(EReportMode mode);

// Shared owner of one design object: copies refer to the same object, which
// is destroyed once, with the last owner.
class ORV_EXPORT Orvane_Core {
 public:
  Orvane_Core();
  Orvane_Core(const Orvane_Core& other);
  Orvane_Core& operator=(const Orvane_Core& other);
  virtual ~Orvane_Core();

  QEL::IOrvane* get() const;

 private:
  std::shared_ptr<QEL::Orvane> m_pOrvane;
};
