/*
 * Takes a design request from raw input to finished factor columns. RunFromParameters packs its
 * arguments into a request, performStavRelRequest reads one from a text file, and both hand it to
 * RunFromRequest. That method copies the request into the embedded design info and calls
 * ValidateAndRun, which checks the parameters, runs the driver and builds the columns. A failure
 * is stored as status and text in the object where it occurs; RunFromRequest then drains the whole
 * chain into the message stream and keeps a copy in m_LastRefusal. Settings and results stay in
 * the object between calls, so a later call starts from what the earlier one left.
 */
#include "frame/api/design_object.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frame/driver/compute_driver.h"
#include "frame/state/message_gate.h"
#include "frame/request/request_file.h"
#include "platform/atomic_file_writer.h"
#include "frame/state/rolling_log.h"
#include "frame/state/shared_globals.h"
#include "platform/module_state.h"

namespace QEL {

// Derived destructors call this one, so it needs a body although the class is an interface.
IOrvane::~IOrvane() = default;

namespace {

// Runs the driver inside the library's module state.
int ComputeDesignInModuleState(void* parent, RunOptions options, DesignParameters parameters,
                               PlotLabelTable labels, DesignResults* results,
                               std::string& errorText) {
  // The guard must be a named local: it lasts until the return, while an unnamed temporary would
  // end at the semicolon, before the driver starts.
  [[maybe_unused]] orv::ModuleStateGuard guard;
  return orv::ComputeDesign(parent, options, parameters, labels, results, errorText);
}

void SetPopupsInModuleState(bool enabled) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  SetPopupsEnabled(enabled);
}

}  // namespace

Orvane::Orvane() = default;
Orvane::~Orvane() = default;

// The pointer leads to a member of this object, so it is valid only as long as the object lives
// and the caller must not delete it.
IDesignInfo* Orvane::GetDesignInfo() {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  return &m_DesignInfo;
}

int Orvane::GetStatus() {
  if (m_nStatus != kStatusOk) return m_nStatus;
  return m_DesignInfo.GetStatus();
}

// A call with size 0 only measures and changes no status here; a call with a larger size copies
// and clears. Callers therefore ask for the size first, then read once. With a size above 0 the
// buffer must not be null.
unsigned Orvane::GetErrorText(char* buffer, unsigned size) {
  const bool own = m_nStatus != kStatusOk;
  if (size == 0) {
    // The linked size already counts a terminating zero when it is not 0. Ten characters here and
    // a linked answer of 6 give 16; ten characters here and a linked answer of 0 give 10 + 1 = 11.
    const unsigned linked = m_DesignInfo.GetErrorText(nullptr, 0);
    if (!own && linked == 0) return 0;
    // Room for every text of the chain and the terminating zero.
    return static_cast<unsigned>((own ? m_ErrorStream.size() : 0) + (linked ? linked : 1));
  }
  unsigned copied = 0;
  if (own) {
    copied = CopyBoundedText(m_ErrorStream, buffer, size);
    // The own status is cleared even if the buffer was too small for the whole text, so a cut text
    // cannot be read again.
    ResetStatus();
  } else {
    // Leaves a valid empty string in case the linked objects add nothing.
    buffer[0] = '\0';
  }
  // The linked text starts on the terminating zero of the own text and overwrites it, which joins
  // the two. With just one byte left there is room for that zero alone, so the linked objects are
  // not read.
  if (size - copied > 1) copied += m_DesignInfo.GetErrorText(buffer + copied, size - copied);
  return copied;
}

// Returns the status as a plain value, because by the time it returns the error chain has been
// read and reset. A caller that needs the reason finds it in the message stream or in
// m_LastRefusal.
int Orvane::RunFromRequest(const DesignRequest& r) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  DesignInfo& d = m_DesignInfo;
  IUserEnv& u = *d.GetUserEnv();

  int status;
  // The flag is checked here because it is turned into a bool below, where a 2 would silently
  // become false. A refusal leaves the parameters of the previous call in place.
  if (r.bBlockDesign < 0 || r.bBlockDesign > 1) {
    RecordError(1, "BlockDesign = %d, this can be either 0 or 1", r.bBlockDesign);
    status = 1;
  } else {
    // The remaining fields go in as given; ValidateAndRun has them checked before any search.
    d.SetAllParameters(r.bBlockDesign == 1, r.iResolvable, r.iTreatments, r.iBlocks, r.iPlots,
                       r.iRows, r.iColumns, r.iReplicates, r.bTwoStage, r.bAlpha, r.bCyclic,
                       r.bSpatial, r.iSpatialType, r.fSpatialDecayFactor, r.iLatinizedBlocks,
                       r.iLatinizedRows, r.iLatinizedColumns, r.iReplicateGroups,
                       r.ReplicateGroupSizes, r.iTreatmentFactors, r.FactorLevels,
                       r.iTreatmentGroups, r.pTreatmentGroupSizes, r.iSeedAnnealing,
                       r.iSeedRandomization, r.iNumberOfLocations, r.iUnitsPerLocation,
                       r.fUnitsPerBlock, r.iBlocksizeReplicatedTreatments);
    u.SetShowProgress(r.bShowProgress);
    u.SetTimeStage1(r.fTimeStage1);
    u.SetTimeStage2(r.fTimeStage2);
    u.SetTimeSpatial(r.fTimeSpatial);
    d.SetWeightsRowColumn(r.fWeightRowColumn);
    d.SetWeightsRow(r.fWeightRow);
    d.SetWeightsColumn(r.fWeightColumn);
    d.SetWeightsMainFactorial(r.fWeightMainFactorial);
    d.SetWeightsIntFactorial(r.fWeightIntFactorial);
    // A negative limit asks for the default of two minutes per stage.
    if (r.fTimeStage1 < 0.0 || r.fTimeStage2 < 0.0) {
      // One negative value replaces both limits: -1.0 and 5.0 become 2.0 and 2.0. Zero is not
      // negative and stays, and the spatial limit is not touched.
      u.SetTimeStage1(2.0);
      u.SetTimeStage2(2.0);
    }
    try {
      ValidateAndRun();
    } catch (const std::bad_alloc&) {
      // Recorded in this object, which GetStatus asks first, so it takes precedence over a status
      // in the design info or the results.
      RecordError(kStatusOutOfMemory, "%s", kNotEnoughMemory);
    }
    // The status is taken from the chain and not from the bool of ValidateAndRun, since building
    // the columns can fail after a design was found. It must be saved before the texts are read
    // below, as reading resets it.
    status = GetStatus();
  }

  if (status != kStatusOk) {
    const unsigned needed = GetErrorText(nullptr, 0);
    std::vector<char> text(needed + 1, '\0');
    // Skipped when nothing is needed, because a size of 0 would be another size query. The extra
    // zeroed byte keeps the text a valid string in that case too.
    if (needed > 0) GetErrorText(text.data(), needed);
    if (u.GetShowProgress() == 1 && IsDebuggerEchoOn()) LogDebugLine("%s", text.data());
    // The text is passed as an argument, not as the format, so a percent sign in a file name is
    // printed as it stands.
    AppendMessage("%s", text.data());
    m_LastRefusal = text.data();
    // Trailing line ends are removed because the log echo prints this text as one line.
    while (!m_LastRefusal.empty() && (m_LastRefusal.back() == '\n' || m_LastRefusal.back() == '\r'))
      m_LastRefusal.pop_back();
  }
  return status;
}

int Orvane::RunFromParameters(
    int bBlockDesign, int iResolvable, int iTreatments, int iBlocks, int iPlots, int iRows,
    int iColumns, int iReplicates, int bTwoStage, int bAlpha, int bCyclic, int bSpatial,
    int iSpatialType, double fSpatialDecayFactor, int iLatinizedBlocks, int iLatinizedRows,
    int iLatinizedColumns, int iReplicateGroups, const int* ReplicateGroupSizes,
    int iTreatmentFactors, const int* FactorLevels, int iTreatmentGroups,
    const int* pTreatmentGroupSizes, int iSeedAnnealing, int iSeedRandomization,
    int iNumberOfLocations, int iUnitsPerLocation, double fUnitsPerBlock,
    int iBlocksizeReplicatedTreatments, int bShowProgress, double fTimeStage1,
    double fTimeStage2, double fTimeSpatial, double fWeightRowColumn, double fWeightRow,
    double fWeightColumn, double fWeightMainFactorial, double fWeightIntFactorial,
    int* piNumberOfPlots, int** pReplicateFactor, int** pPlotFactor, int** pBlockFactor,
    int** pRowFactor, int** pColumnFactor, int* piNumberOfTreatmentValues,
    int** pTreatmentFactor, int /*iReserved*/) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  // The values are matched by position and many neighbours are plain ints, so two swapped
  // arguments would still compile. Keep this order in step with the fields of DesignRequest.
  const DesignRequest request{
      bBlockDesign, iResolvable, iTreatments, iBlocks, iPlots, iRows, iColumns, iReplicates,
      bTwoStage, bAlpha, bCyclic, bSpatial, iSpatialType, fSpatialDecayFactor, iLatinizedBlocks,
      iLatinizedRows, iLatinizedColumns, iReplicateGroups, ReplicateGroupSizes,
      iTreatmentFactors, FactorLevels, iTreatmentGroups, pTreatmentGroupSizes, iSeedAnnealing,
      iSeedRandomization, iNumberOfLocations, iUnitsPerLocation, fUnitsPerBlock,
      iBlocksizeReplicatedTreatments, bShowProgress, fTimeStage1, fTimeStage2, fTimeSpatial,
      fWeightRowColumn, fWeightRow, fWeightColumn, fWeightMainFactorial, fWeightIntFactorial};
  const int status = RunFromRequest(request);
  // On any other status the caller's variables keep their old values. Each output may be null if
  // the caller does not want it.
  if (status == kStatusOk) {
    IResults& results = *m_DesignInfo.GetResults();
    if (piNumberOfPlots) *piNumberOfPlots = results.GetNumberOfPlots();
    if (pReplicateFactor) *pReplicateFactor = results.GetReplicateFactor();
    if (pPlotFactor) *pPlotFactor = results.GetPlotFactor();
    if (pBlockFactor) *pBlockFactor = results.GetBlockFactor();
    if (pRowFactor) *pRowFactor = results.GetRowFactor();
    if (pColumnFactor) *pColumnFactor = results.GetColumnFactor();
    if (piNumberOfTreatmentValues) *piNumberOfTreatmentValues = results.GetNumberOfTreatmentValues();
    if (pTreatmentFactor) *pTreatmentFactor = results.GetTreatmentFactor();
  }
  return status;
}

// Returns true when the search found a design. That is weaker than success: BuildFactorColumns may
// still record an error, so callers check GetStatus as well.
bool Orvane::ValidateAndRun() {
  DesignInfo& d = m_DesignInfo;
  UserEnvCore& u = d.UserEnvObject();
  Results& results = d.ResultsObject();
  if (!d.ValidateParameters()) return false;
  if (IsDebuggerEchoOn()) LogDebugLine("+++++++++ Passed QEL Orvane validation tests ++++++++++");

  // The initial 0.0 means no override. A larger value wins over the request's limits and over the
  // two-minute default, because RunFromRequest sets those before it calls this method.
  if (m_fTimeOverride > 0.001) {
    u.SetTimeStage1(m_fTimeOverride);
    u.SetTimeStage2(m_fTimeOverride);
  }
  // In service mode a run that asks to be shown loses both its progress display and its
  // interactive mode. A run that is not shown keeps its interactive mode.
  if (u.GetShowProgress() == 1 && m_bServiceMode) {
    u.SetShowProgress(0);
    u.SetInteractiveMode(0);
  }
  // Must follow the service mode step, so that the gate sees the interactive mode this run really
  // uses.
  SetPopupsInModuleState(u.GetInteractiveMode() == 1);

  std::string errorText;
  results.ResetResults();
  // The search works on a copy, so a change to the design info while it runs does not reach it.
  // The columns are built from the live object afterwards, where such a change shows up as a
  // mismatch.
  const DesignParameters parameters = d.Parameters();
  const int outcome = ComputeDesignInModuleState(g_ParentWindow, u.Options(), parameters,
                                                 d.m_pPlotLabels, &results.Record(), errorText);
  const bool found = outcome == 1;
  results.SetDesignFound(found);
  if (found) {
    // The results must be marked and filled by the driver before this step. On success errorText
    // carries the driver's closing message, which goes to the results and not to an error status.
    results.BuildFactorColumns();
    results.AppendMessage("%s", errorText.c_str());
  } else if (outcome == orv::kComputeOutOfMemory) {
    d.RecordError(kStatusOutOfMemory, "%s", errorText.c_str());
  } else if (outcome == orv::kComputeInterrupted) {
    d.RecordError(kStatusInterrupted, "%s", errorText.c_str());
  } else if (outcome == orv::kComputeLogUnwritable) {
    d.RecordError(kStatusLogUnwritable, "%s", errorText.c_str());
  } else {
    // Any outcome without a branch of its own ends as status 30, with the driver's text as the
    // reason.
    d.RecordError(30, "%s", errorText.c_str());
  }
  return found;
}

int Orvane::performStavRelRequest(const char* requestPath, const char* answerPath) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  const bool echo = IsConsoleEchoOn();
  if (IsDebuggerEchoOn()) {
    LogDebugLine("+++++++++ Begin QEL Orvane StavRel AddIn input file validation ++++++++++");
  }
  // The whole request is read before the answer exists, so an answer on the
  // request's own path or a crash mid-write never destroys the request.
  // 404 and 405 leave the system's reason in errno for the host, and the
  // echo gives it after the file's name.
  const auto fileFailure = [echo](int status, const char* text, const char* path) {
    // errno is saved before the echo, since logging may change it, and put back afterwards for the
    // host. A null path never reached the system, so EINVAL stands in as the reason.
    const int reason = path ? errno : EINVAL;
    if (echo) LogTraceLine("%s %s: %s", text, path ? path : "(none)", std::strerror(reason));
    errno = reason;
    return status;
  };
  std::string text;
  if (!requestPath || !orv::ReadWholeFile(requestPath, text)) {
    return fileFailure(orv::kStatusRequestUnreadable, "Terminating: Unable to OPEN input file.",
                       requestPath);
  }
  orv::AtomicFileWriter answer;
  if (!answerPath || !answer.Open(answerPath)) {
    return fileFailure(orv::kStatusAnswerUncreatable, "Terminating: Unable to OPEN output file.",
                       answerPath);
  }
  // Once the answer is open, each exit goes through here, so failures leave an answer too. If the
  // commit fails, its status replaces the one passed in, because the host has no answer to read.
  auto finish = [&answer, &fileFailure, answerPath](int status, const std::string& content) {
    if (answer.Commit(content)) return status;
    return fileFailure(orv::kStatusAnswerUncreatable, "Terminating: Unable to WRITE output file.",
                       answerPath);
  };

  orv::StavRelRequest r;
  // The parser reports success as 0, whereas a run reports it as kStatusOk. The two must not be
  // mixed when this variable is tested.
  int status = orv::ParseFixedPart(text, r);
  if (status == 0) status = orv::ApplyKeywordLines(text, r);
  // A skipped line never passes unseen: a misspelt keyword would drop a stage
  // or a seed. A misread sizes line is named before the refusal it causes.
  // The warnings pass the gate as this request's run sets it (a batch run:
  // "Warning : ..." lines on standard error), not as the previous call left it.
  DesignInfo& d = m_DesignInfo;
  // The lambda reads the settings when it is called. After a failed parse it uses what the object
  // holds already; on the normal path it runs after the request's own modes are stored. The
  // service mode condition repeats the rule of ValidateAndRun, because the request's progress flag
  // has not reached the run options yet.
  auto sayWarnings = [this, &d, &r, echo] {
    SetPopupsInModuleState(d.GetUserEnv()->GetInteractiveMode() == 1 &&
                           !(r.bShowProgress == 1 && m_bServiceMode));
    for (const std::string& warning : r.warnings) {
      MessageBoxOrStderr(nullptr, warning.c_str(), "Warning", MB_OK);
      if (echo) LogTraceLine("Warning : %s", warning.c_str());
    }
  };
  if (status != 0) {
    sayWarnings();
    if (echo) LogTraceLine("%s", r.failureText.c_str());
    return finish(status, orv::FormatFailureAnswer(status));
  }
  if (r.hasLogPath) d.SetDesignLogFile(r.designLogPath.c_str());
  d.SetWeightsGiven(r.weightsGiven);
  // Modes and log path change only if the request names them; otherwise the value from an earlier
  // call or from the host stays in force.
  if (r.hasInteractiveMode) d.GetUserEnv()->SetInteractiveMode(r.interactiveMode);
  if (r.hasServiceMode) m_bServiceMode = r.serviceMode;

  sayWarnings();

  // An empty list becomes null, which means not given. The pointers lead into the vectors of r, so
  // those must not change before the run returns.
  const int* replicateGroups = r.ReplicateGroupSizes.empty() ? nullptr : r.ReplicateGroupSizes.data();
  const int* factorLevels = r.FactorLevels.empty() ? nullptr : r.FactorLevels.data();
  const int* nestedGroups = r.TreatmentGroupSizes.empty() ? nullptr : r.TreatmentGroupSizes.data();
  if (echo) {
    LogTraceLine("__ QEL C - performStavRelRequest __ ");
    LogTraceLine("bBlockDesign =%d iResolvable=%d", r.bBlockDesign, r.iResolvable);
    LogTraceLine("iTreatments=%d iBlocks=%d iPlots=%d iRows=%d iColumns=%d iReplicates=%d",
                 r.iTreatments, r.iBlocks, r.iPlots, r.iRows, r.iColumns, r.iReplicates);
    LogTraceLine("bTwoStage=%d bAlpha=%d bCyclic=%d", r.bTwoStage, r.bAlpha, r.bCyclic);
    LogTraceLine("bSpatial=%d iSpatialType=%d fSpatialDecayFactor=%1.3f", r.bSpatial,
                 r.iSpatialType, r.fSpatialDecayFactor);
    LogTraceLine("iLatinizedBlocks=%d iLatinizedRows=%d iLatinizedColumns=%d", r.iLatinizedBlocks,
                 r.iLatinizedRows, r.iLatinizedColumns);
    // Only the address is printed, which shows whether a list was given and not what it contains.
    LogTraceLine("iReplicateGroups=%d ReplicateGroupSizes[]=%p", r.iReplicateGroups,
                 static_cast<const void*>(replicateGroups));
    LogTraceLine("iTreatmentFactors=%d FactorLevels[]=%p", r.iTreatmentFactors,
                 static_cast<const void*>(factorLevels));
    LogTraceLine("iTreatmentGroups=%d pTreatmentGroupSizes[]=%p", r.iTreatmentGroups,
                 static_cast<const void*>(nestedGroups));
    LogTraceLine("iSeedRandomization = %d", r.iSeedRandomization);
    LogTraceLine("iSeedAnnealing = %d", r.iSeedAnnealing);
    LogTraceLine("p-rep iNumberOfLocations = %d", r.iNumberOfLocations);
    LogTraceLine("p-rep iUnitsPerLocation = %d", r.iUnitsPerLocation);
    LogTraceLine("p-rep fUnitsPerBlock = %f", r.fUnitsPerBlock);
    LogTraceLine("p-rep iBlocksizeReplicatedTreatments = %d", r.iBlocksizeReplicatedTreatments);
    LogTraceLine("bShowProgress=%d fTimeStage1=%1.3f fTimeStage2=%1.3f fTimeSpatial=%1.3f",
                 r.bShowProgress, r.fTimeStage1, r.fTimeStage2, r.fTimeSpatial);
  }

  status = RunFromRequest(
      DesignRequestOf(r, replicateGroups, factorLevels, nestedGroups, r.weights));
  if (status != kStatusOk) {
    // The answer carries only the status; the echo also says why.
    if (echo) LogTraceLine("%s", m_LastRefusal.c_str());
    return finish(status, orv::FormatFailureAnswer(status));
  }

  IResults& results = *m_DesignInfo.GetResults();
  // The columns are borrowed from the results, so the answer has to be formatted before another
  // run on this object.
  orv::AnswerColumns columns;
  columns.numberOfPlots = results.GetNumberOfPlots();
  columns.replicate = results.GetReplicateFactor();
  columns.plot = results.GetPlotFactor();
  columns.block = results.GetBlockFactor();
  columns.row = results.GetRowFactor();
  columns.column = results.GetColumnFactor();
  columns.numberOfTreatmentValues = results.GetNumberOfTreatmentValues();
  columns.treatment = results.GetTreatmentFactor();

  orv::AnswerTrace trace;
  if (echo) {
    LogTraceLine("exit\tdesigntype\trs\tIndtstruc");
    trace.text = [](const std::string& piece) { LogTraceText("%s", piece.c_str()); };
    trace.title = [](const std::string& title) { LogTraceLine("\n\"%s\"", title.c_str()); };
  }
  std::string design;
  try {
    // The answer is built completely in memory before anything is committed. If memory runs out
    // here, the host receives a failure answer instead of a partial design.
    design = orv::FormatSuccessAnswer(r, columns, GetReportMode(), echo ? &trace : nullptr);
  } catch (const std::bad_alloc&) {
    if (echo) LogTraceLine("%s", kNotEnoughMemory);
    return finish(kStatusOutOfMemory, orv::FormatFailureAnswer(kStatusOutOfMemory));
  }
  return finish(status, design);
}

}  // namespace QEL
