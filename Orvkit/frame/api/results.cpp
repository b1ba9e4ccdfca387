/*
 * Turns the text labels of a design listing into per-plot integer columns, and copies result
 * figures into the record. AllocatePlotLabels builds a label table shaped by PlotLayoutOf; once a
 * caller has filled it and set DesignFound, BuildFactorColumns walks it in the same nesting order
 * and reads the values back. Both take the shape from the linked design info, so its counts must
 * not change in between. Table and columns live in keyed buffers that are freed all at once, so
 * the pointers to them are dropped together.
 */
#include "frame/api/results.h"

#include "frame/output/leading_integer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

#include "frame/records/design_parameters.h"
#include "frame/api/keyed_buffers.h"
#include "frame/state/rolling_log.h"
#include "frame/state/shared_globals.h"

namespace {

// More labels than this cannot come from a valid request.
constexpr int64_t kMaxPlotLabels = int64_t(1) << 24;

// A negative count becomes 0, so the loops over that dimension do not run.
int NonNegative(int x) { return x < 0 ? 0 : x; }

// Characters of one plot label: F * 4 + 2.
int LabelSize(int factors) { return std::min(std::max(factors, 1), MAXF) * 4 + 2; }

// Reads a factorial label "(l1,l2,...)": '(' starts a level, ',' and ')'
// end one and are cut to NUL. Level f (below `levels`) goes to
// values[f * stride].
void SplitFactorialLabel(char* label, size_t length, int levels, int* values, int stride) {
  // With two levels, "(12,3)" gives 12 at values[0] and 3 at values[stride]. The walk ends once
  // `levels` values are stored, so extra separators cannot write past the last block. The label
  // itself is changed: after the first cut it reads as "(12".
  int f = 0;
  size_t start = 0;
  for (size_t i = 0; i < length && f < levels; ++i) {
    if (label[i] == '(') {
      start = i + 1;
    } else if (label[i] == ',' || label[i] == ')') {
      values[f * stride] = orv::LeadingInteger(label + start, i - start);
      label[i] = '\0';
      ++f;
      start = i + 1;
    }
  }
}

// The setters pass the size of the whole record field, so a source that is not null must supply
// that many bytes. A null source clears the field.
void CopyOrZero(void* field, const void* source, size_t bytes) {
  if (source)
    std::memcpy(field, source, bytes);
  else
    std::memset(field, 0, bytes);
}

}  // namespace

// For a PREP design the block size and the blocks per replicate are ignored. With 18 units per
// location in blocks of 3, the layout is 3 rows by 6 columns.
PlotLayout PlotLayoutOf(QEL::IDesignInfo& info) {
  PlotLayout layout;
  layout.randomisations = NonNegative(info.GetNumberOfRandomisations());
  if (info.GetResolvable() == PREP) {
    layout.replicates = NonNegative(info.GetNumberOfLocations());
    layout.rows = PrepRowsPerBlock(info.GetUnitsperBlock());
    layout.columns = PrepBlocksPerLocation(info.GetUnitsPerLocation(), info.GetUnitsperBlock());
  } else {
    layout.replicates = NonNegative(info.GetReplicates());
    layout.rows = NonNegative(info.GetBlockSize());
    layout.columns = NonNegative(info.GetBlocksPerReplicate());
  }
  return layout;
}

namespace QEL {

Results::Results()
    : DesignResults(),
      NumberOfPlots(0),
      ReplicateFactor(nullptr),
      PlotFactor(nullptr),
      BlockFactor(nullptr),
      RowFactor(nullptr),
      ColumnFactor(nullptr),
      NumberOfTreatmentValues(0),
      DesignInfoLink(nullptr),
      PlotLabels(nullptr),
      TreatmentFactor(nullptr),
      DesignFound(false),
      ReplicateIndex(nullptr),
      RowIndex(nullptr),
      ColumnIndex(nullptr) {
  ResetResults();
  // DesignInfoLink is still null here, so this returns at once and a new object does not free
  // keyed buffers still in use elsewhere.
  ReleaseResultBuffers();
}

bool Results::SetFactorialEfficiencyFactors(const double* source) {
  CopyOrZero(FactorialEfficiencyFactors, source, sizeof FactorialEfficiencyFactors);
  return true;
}
bool Results::SetFactorialUpperBounds(const double* source) {
  CopyOrZero(FactorialUpperBounds, source, sizeof FactorialUpperBounds);
  return true;
}
bool Results::SetConcurrenceCounts(ConstConcurrenceRows source) {
  CopyOrZero(ConcurrenceCounts, source, sizeof ConcurrenceCounts);
  return true;
}
bool Results::SetEfficiencyFactors(const double* source) {
  CopyOrZero(EfficiencyFactors, source, sizeof EfficiencyFactors);
  return true;
}
bool Results::SetUpperBounds(const double* source) {
  CopyOrZero(UpperBounds, source, sizeof UpperBounds);
  return true;
}
bool Results::SetStratumCriteria(const double* source) {
  CopyOrZero(StratumCriteria, source, sizeof StratumCriteria);
  return true;
}
bool Results::SetTreatmentRandomisation(ConstRandomisationRows source) {
  CopyOrZero(TreatmentRandomisation, source, sizeof TreatmentRandomisation);
  return true;
}
bool Results::SetReplicateRandomisation(const int* source) {
  CopyOrZero(ReplicateRandomisation, source, sizeof ReplicateRandomisation);
  return true;
}

void Results::ResetResults() { ClearDesignResults(*this); }

// Frees nothing itself. It runs after the keyed buffers are freed, when these pointers would
// otherwise dangle.
void Results::ForgetColumns() {
  ReplicateFactor = PlotFactor = BlockFactor = RowFactor = ColumnFactor = nullptr;
  TreatmentFactor = nullptr;
  ReplicateIndex = RowIndex = ColumnIndex = nullptr;
  NumberOfTreatmentValues = 0;
}

void Results::ReleaseResultBuffers() {
  if (DesignInfoLink == nullptr) return;
  if (PlotLabels != nullptr) {
    FreeKeyedBuffers(nullptr);
    // The columns lived in keyed buffers too.
    ForgetColumns();
  }
  PlotLabels = nullptr;
}

void Results::SetPlotLabels(PlotLabelTable table) {
  if (PlotLabels != nullptr && PlotLabels != table) ReleaseResultBuffers();
  PlotLabels = table;
}

PlotLabelTable Results::AllocatePlotLabels(IDesignInfo* designInfo) {
  ResetResults();
  // The release tests the old DesignInfoLink, so it has to come before the new one is stored.
  ReleaseResultBuffers();
  DesignInfoLink = designInfo;
  if (designInfo == nullptr) return nullptr;

  const PlotLayout layout = PlotLayoutOf(*designInfo);
  const int R = layout.randomisations, J = layout.replicates, K = layout.rows, B = layout.columns;
  // This leaves room for '(', the NUL, and three digits with a separator per factor: 3 factors
  // give 14 characters, which just holds "(123,123,123)".
  const int labelSize = LabelSize(designInfo->GetNumberOfFactors());
  if (int64_t(R) * J * K * B > kMaxPlotLabels) return nullptr;

  // The table is indexed [r][j][k][b]. It is stored in PlotLabels only when complete; if an
  // allocation fails, the levels made so far stay allocated until the keyed buffers are next
  // freed.
  auto table = static_cast<PlotLabelTable>(AllocKeyedBuffer(R, sizeof(char****)));
  if (table == nullptr) return nullptr;
  for (int r = 0; r < R; ++r) {
    table[r] = static_cast<char****>(AllocKeyedBuffer(J, sizeof(char***)));
    if (table[r] == nullptr) return nullptr;
    for (int j = 0; j < J; ++j) {
      table[r][j] = static_cast<char***>(AllocKeyedBuffer(K, sizeof(char**)));
      if (table[r][j] == nullptr) return nullptr;
      for (int k = 0; k < K; ++k) {
        table[r][j][k] = static_cast<char**>(AllocKeyedBuffer(B, sizeof(char*)));
        if (table[r][j][k] == nullptr) return nullptr;
        for (int b = 0; b < B; ++b) {
          table[r][j][k][b] = static_cast<char*>(AllocKeyedBuffer(labelSize, 1));
          if (table[r][j][k][b] == nullptr) return nullptr;
        }
      }
    }
  }
  // Also silences the label logging in BuildFactorColumns, unless the flag is set again after this
  // call.
  g_LogToDebugger = false;
  SetPlotLabels(table);
  return table;
}

int Results::BuildFactorColumns() {
  // Without a design nothing is built and the status is returned as it stands, so the return value
  // alone does not show that columns exist.
  if (!DesignFound || DesignInfoLink == nullptr) return GetStatus();
  IDesignInfo& info = *DesignInfoLink;
  const int designType = info.GetDesignType();
  const int resolvable = info.GetResolvable();
  const int F = info.GetNumberOfFactors();
  const int G = info.GetNumberOfNestedGroups();
  const int N = info.GetPlotCount();
  const PlotLayout layout = PlotLayoutOf(info);
  const int R = layout.randomisations, J = layout.replicates, K = layout.rows, B = layout.columns;

  NumberOfPlots = N;
  const int64_t laidOut = int64_t(B) * K * J * R;
  // The columns hold N entries but the loops below write one per laid-out plot, so both counts
  // must agree first. Two replicates of 2 rows by 3 columns lay out 12 plots; a plot count of 13
  // gives error 29, with NumberOfPlots already set to 13.
  if (laidOut != N) {
    RecordError(29, "Unexpected number of plots - expected(%d) actual(%lld)", N, static_cast<long long>(laidOut));
    return GetStatus();
  }
  // Treatment values: N treatments; F blocks of N levels; or N group numbers
  // and N treatments. A nested factorial design keeps its F level blocks after
  // the group numbers.
  const int factorBlocks = F > 1 ? std::min(F, MAXF) : 1;
  const int offset = G > 1 ? N : 0;
  // For N = 4, two factors and nested groups, T is 12: groups in entries 0 to 3, the first factor
  // in 4 to 7, the second in 8 to 11. A T above INT_MAX is reported as lack of memory.
  const int64_t T = int64_t(offset) + int64_t(factorBlocks) * N;
  const int labelSize = LabelSize(F);
  int* replicateIndex = static_cast<int*>(AllocKeyedBuffer(N, sizeof(int)));
  int* rowIndex = static_cast<int*>(AllocKeyedBuffer(N, sizeof(int)));
  int* columnIndex = static_cast<int*>(AllocKeyedBuffer(N, sizeof(int)));
  int* treatments = T <= INT_MAX ? static_cast<int*>(AllocKeyedBuffer(static_cast<int>(T), sizeof(int))) : nullptr;
  if (!replicateIndex || !rowIndex || !columnIndex || !treatments || (N > 0 && PlotLabels == nullptr)) {
    RecordError(kErrorColumnsOutOfMemory, "%s", "Not enough memory to build the factor columns");
    return GetStatus();
  }
  // The members are assigned after all four allocations have succeeded, so a failure leaves the
  // earlier column pointers as they were.
  ReplicateIndex = replicateIndex;
  RowIndex = rowIndex;
  ColumnIndex = columnIndex;
  TreatmentFactor = treatments;
  NumberOfTreatmentValues = static_cast<int>(T);

  // b runs fastest and r slowest, so p = ((r * J + j) * K + k) * B + b. Randomisations get no
  // column of their own; the indices repeat for each r.
  int p = 0;
  for (int r = 0; r < R; ++r)
    for (int j = 0; j < J; ++j)
      for (int k = 0; k < K; ++k)
        for (int b = 0; b < B; ++b, ++p) {
          ReplicateIndex[p] = j + 1;
          RowIndex[p] = k + 1;
          ColumnIndex[p] = b + 1;
          char* label = PlotLabels[r][j][k][b];
          const size_t length = strnlen(label, static_cast<size_t>(labelSize));
          // Logging comes before the split, which writes NULs into the label.
          if (g_LogToDebugger)
            LogDebugLine("rnd\ti\tj\th\t\tvalue\n%d\t%d\t%d\t%d\t\t%.*s\n", r, j, k, b, static_cast<int>(length), label);
          if (F > 1) {
            SplitFactorialLabel(label, length, factorBlocks, treatments + offset + p, N);
          } else {
            const int value = orv::LeadingInteger(label, length);
            treatments[offset + p] = value;
            if (g_LogToDebugger) LogDebugLine("%d", value);
          }
        }

  // Adds up group sizes until the sum reaches the value, which gives a group number from 1. With
  // sizes 3 and 2, treatment 4 passes 3, reaches 5 and lands in group 2. Values of 0 or below get
  // 0, and values beyond the total get the last group. The walk stops at MAXG sizes even when G is
  // larger.
  if (G > 1) {
    const int* sizes = info.GetNestedGroupSizes();
    const int groups = std::min(G, MAXG);
    for (int q = 0; q < N; ++q) {
      const int t = treatments[N + q];
      int g = 0;
      if (t > 0) {
        int64_t sum = 0;
        while (g < groups && sum < t) sum += sizes[g++];
        if (sum < t) g = groups;
      }
      treatments[q] = g;
    }
  }
  // The factors share memory with the index columns. A factor not assigned here keeps its earlier
  // value, which is null after construction or ForgetColumns.
  if (resolvable != NONRESOLVABLE) ReplicateFactor = ReplicateIndex;
  // For design type 0 the table's columns are the blocks and its rows the plots within them.
  if (designType == 0) {
    BlockFactor = ColumnIndex;
    PlotFactor = RowIndex;
  } else {
    RowFactor = RowIndex;
    ColumnFactor = ColumnIndex;
  }
  return GetStatus();
}

}  // namespace QEL
