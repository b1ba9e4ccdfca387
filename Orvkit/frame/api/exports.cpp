/*
 * Turns flat C calls into runs of a design object. Both design entry points hold the module-state
 * guard, start with BeginDesignCall and then run the new object, one from arguments and one from a
 * request file. The option setters only store globals, which BeginDesignCall hands to the next
 * object. Close requests and temporary-file removal go straight to the platform layer, without the
 * guard. Orvane_Core is a shared owner, so hosts can pass copies around.
 */
#include "frame/api/exports.h"

#include <cerrno>

#include "frame/api/keyed_buffers.h"
#include "frame/state/shared_globals.h"
#include "platform/events.h"
#include "platform/module_state.h"
#include "platform/pending_file.h"

namespace {

// Steps 1 to 3 of a design call: the previous call's columns go, a fresh
// design object takes the stored log option and report mode.
Orvane_Core BeginDesignCall() {
  // Columns handed out by the last call end here, even if the new call then fails, so a host must
  // copy them first.
  FreeKeyedBuffers(nullptr);
  Orvane_Core core;
  QEL::ICommon* common = core.get()->GetCommon();
  common->SetLogOption(g_StoredLogOption);
  common->SetReportMode(g_StoredReportMode);
  return core;
}

}  // namespace

extern "C" {

int Orvane(int bBlockDesign, int iResolvable, int iTreatments, int iBlocks, int iPlots, int iRows,
           int iColumns, int iReplicates, int bTwoStage, int bAlpha, int bCyclic, int bSpatial,
           int iSpatialType, double fSpatialDecayFactor, int iLatinizedBlocks, int iLatinizedRows,
           int iLatinizedColumns, int iReplicateGroups, const int* ReplicateGroupSizes,
           int iTreatmentFactors, const int* FactorLevels, int iTreatmentGroups,
           const int* pTreatmentGroupSizes, int iSeedAnnealing, int iSeedRandomization,
           int iNumberOfLocations, int iUnitsPerLocation, double fUnitsPerBlock,
           int iBlocksizeReplicatedTreatments, int bShowProgress, double fTimeStage1,
           double fTimeStage2, double fTimeSpatial, int* piNumberOfPlots, int** pReplicateFactor,
           int** pPlotFactor, int** pBlockFactor, int** pRowFactor, int** pColumnFactor,
           int* piNumberOfTreatmentValues, int** pTreatmentFactor, int iReserved) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  // Declared after the guard and so destroyed before it: the design object's end still falls
  // within the guarded state.
  Orvane_Core core = BeginDesignCall();
  // Weights 0.0 and not given: validation applies its defaults.
  return core.get()->RunFromParameters(
      bBlockDesign, iResolvable, iTreatments, iBlocks, iPlots, iRows, iColumns, iReplicates,
      bTwoStage, bAlpha, bCyclic, bSpatial, iSpatialType, fSpatialDecayFactor, iLatinizedBlocks,
      iLatinizedRows, iLatinizedColumns, iReplicateGroups, ReplicateGroupSizes,
      iTreatmentFactors, FactorLevels, iTreatmentGroups, pTreatmentGroupSizes, iSeedAnnealing,
      iSeedRandomization, iNumberOfLocations, iUnitsPerLocation, fUnitsPerBlock,
      iBlocksizeReplicatedTreatments, bShowProgress, fTimeStage1, fTimeStage2, fTimeSpatial,
      0.0, 0.0, 0.0, 0.0, 0.0, piNumberOfPlots, pReplicateFactor, pPlotFactor, pBlockFactor,
      pRowFactor, pColumnFactor, piNumberOfTreatmentValues, pTreatmentFactor, iReserved);
}

int Orvane_StavRelCall(const char* requestPath, const char* answerPath) {
  int status = 0;
  int reason = 0;
  {
    [[maybe_unused]] orv::ModuleStateGuard guard;
    Orvane_Core core = BeginDesignCall();
    status = core.get()->performStavRelRequest(requestPath, answerPath);
    // Read before the closing brace, where the destructors of core and guard run and may change
    // errno.
    reason = errno;
  }
  errno = reason;  // the reason of a 404 or 405, past the design object's end
  return status;
}

void Orvane_enablePopups(int enable) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  // Only 1 switches the request on; 2 or -1 switches it off just as 0 does.
  g_PopupsRequested = (enable == 1);
}

void Orvane_setParent(void* parent) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  g_ParentWindow = parent;
}

void* Orvane_getParent() {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  return g_ParentWindow;
}

// Takes no guard, like the three calls below it: a signal may arrive while a design call holds
// one.
void Orvane_requestClose() { orv::RequestInterrupt(); }

int Orvane_takeInterrupt() { return orv::TakeInterrupt() ? 1 : 0; }

int Orvane_recountInterrupted() { return g_RecountInterrupted; }

void Orvane_removeTemporaryFiles() { orv::RemovePendingFile(); }

}  // extern "C"

// Has no effect on its own; the next design call passes the value to its new object.
void Orvane_logOption(ELogOption option) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  g_StoredLogOption = option;
}

void Orvane_reportMode(EReportMode mode) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  g_StoredReportMode = mode;
}

Orvane_Core::Orvane_Core() : m_pOrvane(std::make_shared<QEL::Orvane>()) {}
Orvane_Core::Orvane_Core(const Orvane_Core& other) = default;
Orvane_Core& Orvane_Core::operator=(const Orvane_Core& other) = default;
Orvane_Core::~Orvane_Core() = default;

// A borrowed pointer, valid while some copy of this Orvane_Core lives.
QEL::IOrvane* Orvane_Core::get() const { return m_pOrvane.get(); }
