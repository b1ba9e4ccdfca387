/*
 * Builds the text log of a finished design in one string: date, properties, parameters, stage
 * notes, efficiency factors and, for a design that is not factorial, concurrences. AppendDesignLog
 * drives the private Append helpers, which read the parameters, the results and several g_
 * globals, so all of these must already describe the same design. It also does numerical work: a
 * cut or unequal-block design has its average efficiency recomputed from the layout, and
 * concurrences are recounted from it. Both recounts write into the results before the matching
 * section is printed, so that order matters. Plots whose treatment lies outside 0..v-1 take no
 * part in either.
 */
#include "frame/output/design_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "frame/output/listing_text.h"
#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/events.h"

namespace orv {
namespace {

// Held as a function-local static, it is built on first use, so a source can be set even while
// other static objects are still being initialised. It is returned by reference because the setter
// assigns through it.
LogDateSource& DateSource() {
  static LogDateSource source;
  return source;
}

std::string LocalDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // asctime_r needs 26 bytes and ends its text with a newline. Together with the newline in the
  // caller's format this leaves a blank line after the date, and the fallback text keeps that
  // spacing when the conversion fails.
  char text[64];
  return asctime_r(&local, text) ? std::string(text) : std::string("\n");
}

// Treatment numbers run from 0 to v-1. A negative number, or one of v or more as a cut leaves
// behind, marks a plot that the recounts skip.
bool IsRealTreatment(int t, int v) { return t >= 0 && t < v; }

// Pair counts of real treatments, upper triangle, saturating at 255 (the
// concurrence table has at most 200 classes).
class PairCounts {
 public:
  explicit PairCounts(int v) : v_(v), counts_(static_cast<size_t>(v) * static_cast<size_t>(v), 0) {}
  void Add(int a, int b) {
    // Two plots of one treatment form no pair. The swap then sends (5, 2) and (2, 5) to the same
    // cell, 2 * v + 5, which Tabulate relies on since it reads only cells with i < j.
    if (a == b) return;
    if (a > b) std::swap(a, b);
    uint8_t& c = counts_[static_cast<size_t>(a) * static_cast<size_t>(v_) + static_cast<size_t>(b)];
    // Stopping at 255 keeps the byte from wrapping to 0, which would list a very frequent pair as
    // one that never meets.
    if (c < 255) ++c;
  }
  // Adds one to row[c] for each pair that met c times, so pairs that never met are counted in
  // row[0]. Pairs at or above tableSize are left out; when there are none, the entries added total
  // v(v-1)/2. The row is added to, not cleared, so the caller must zero it first.
  void Tabulate(int tableSize, int* row) const {
    for (int i = 0; i < v_; ++i) {
      for (int j = i + 1; j < v_; ++j) {
        const int c = counts_[static_cast<size_t>(i) * static_cast<size_t>(v_) + static_cast<size_t>(j)];
        if (c < tableSize) ++row[c];
      }
    }
  }

 private:
  int v_;
  std::vector<uint8_t> counts_;
};

void AppendLongGroups(std::string& out, int groups, const int* sizes) {
  for (int i = 0; i < std::min(groups, kMaxLongRowGroups); ++i) {
    AppendFormat(out, "          Group %3d   %3d Replicates\n", i + 1, sizes[i]);
  }
}

// Every replicate of the layout holds all its blocks' plots.
bool HoldsWholeReplicates(const DesignParameters& p) {
  // Widened before multiplying, so the product of two large ints cannot overflow.
  return static_cast<int64_t>(g_PlotsPerReplicate) == static_cast<int64_t>(p.BlocksPerReplicate) * p.BlockSize;
}

void AppendProperties(std::string& out, const DesignParameters& p) {
  out += "Design properties\n";
  if (p.Resolvable == 2) out += "     Partially replicated\n";
  // A partially replicated design without whole replicates gets neither of these two lines, as its
  // own line above already describes it.
  if (HoldsWholeReplicates(p)) {
    out += "     Resolvable\n";
  } else if (p.Resolvable != 2) {
    out += "     Not resolvable\n";
  }
  if (p.DesignType == 1) {
    out += p.TwoStage ? "     Two stage\n" : "     One stage\n";
    out += "     Row-column design\n";
  } else if (p.DesignType == 0) {
    out += "     Block design\n";
  }
  const char* prefix = p.TwoStage ? "     Column component: " : "     ";
  if (p.SolutionMethod == 3) AppendFormat(out, "%sOther design\n", prefix);
  if (p.SolutionMethod == 2) AppendFormat(out, "%sAlpha design\n", prefix);
  if (p.SolutionMethod == 1) AppendFormat(out, "%sCyclic design\n", prefix);
  out += p.Factorial ? "     Factorial\n" : "     Single factor\n";
}

void AppendParameters(std::string& out, const DesignParameters& p, int v) {
  out += "\nDesign parameters\n";
  if (p.Factorial) {
    AppendFormat(out, "     Number of factors                    = %5d\n", p.NumberOfFactors);
    // The line above prints the number of factors as given, while the list of levels ends at MAXF
    // entries at the latest.
    for (int i = 0; i < std::min(p.NumberOfFactors, MAXF); ++i) {
      AppendFormat(out, "     Factor %3d  levels                   = %5d\n", i + 1, p.FactorLevels[i]);
    }
  } else {
    AppendFormat(out, "     Number of treatments                 = %5d\n", v);
  }
  if (p.Resolvable == 2) {
    AppendFormat(out, "     Number of locations                  = %5d\n", p.NumberOfLocations);
    AppendFormat(out, "     Number of units/location             = %5d\n", p.UnitsPerLocation);
    if (p.DesignType == 1) {
      AppendFormat(out, "     Number of units/row                  = %5.1lf\n", p.UnitsperBlock);
    }
    // UnitsperBlock is an average and may be fractional. Truncation gives the smaller block size:
    // 8.0 prints as 8, while 7.5 gives u = 7 and prints as the range 7 - 8.
    const int u = static_cast<int>(p.UnitsperBlock);
    if (p.UnitsperBlock == u) {
      AppendFormat(out, "     Number of units/block                = %5d\n", u);
    } else {
      AppendFormat(out, "     Number of units/block                = %5d - %d\n", u, u + 1);
    }
    AppendFormat(out, "     Block size for replicated treatment  = %5d\n", p.BlocksizeReplicatedTreatments);
  } else if (p.DesignType == 0) {
    AppendFormat(out, "     Number of units/block                = %5d\n", p.BlockSize);
  } else {
    AppendFormat(out, "     Number of rows                       = %5d\n", p.BlockSize);
    AppendFormat(out, "     Number of columns                    = %5d\n", p.BlocksPerReplicate);
  }
  if (p.Resolvable != 2) {
    if (HoldsWholeReplicates(p)) {
      AppendFormat(out, "     Number of replicates                 = %5d\n", p.Replicates);
    } else {
      AppendFormat(out, "     Number of replications               = %5d\n", p.Replications);
    }
  }
  if (p.Contiguous_by_columns == 1) {
    out += p.DesignType == 1 ? "\n     Latinized by columns" : "\n     Latinized";
    if (p.NumberOfContiguousColumns < 2) {
      out += "\n";
    } else {
      AppendFormat(out, " (t-latinized  columns=%d)\n", p.NumberOfContiguousColumns);
    }
    if (p.NumberOfLongColumnGroups > 1) {
      AppendFormat(out, "     Number of long column groups = %d\n", p.NumberOfLongColumnGroups);
      AppendLongGroups(out, p.NumberOfLongColumnGroups, p.LongColumnGroupSizes);
    }
  }
  if (p.Contiguous_by_rows == 1) {
    out += "\n     Latinized by rows";
    if (p.NumberOfContiguousRows <= 1) {
      out += "\n";
    } else {
      AppendFormat(out, " (t-latinized  rows=%d)\n", p.NumberOfContiguousRows);
    }
    // Long row groups come from globals, unlike the long column groups above, which come from the
    // parameters; both must be set for this design before the log is written.
    if (g_NumberOfLongRowGroups > 1) {
      AppendFormat(out, "     Number of long row groups = %d\n", g_NumberOfLongRowGroups);
      AppendLongGroups(out, g_NumberOfLongRowGroups, g_LongRowGroupSizes);
      out += "\n";
    }
  }
  if (p.NumberOfNestedGroups > 1) {
    AppendFormat(out, "     Number of nested groups = %d", p.NumberOfNestedGroups);
    out += "\n";
    for (int i = 0; i < std::min(p.NumberOfNestedGroups, MAXG); ++i) {
      AppendFormat(out, "          Group %d   Size %d\n", i + 1, p.NestedGroupSizes[i]);
    }
    out += "\n";
  }
  if (p.Spatial) {
    switch (p.SpatialType) {
      case 0: out += "     Spatial LV"; break;
      case 1: out += "     Spatial Integer"; break;
      case 2: out += "     Spatial 2nd Diff"; break;
      case 3: AppendFormat(out, "     Spatial EV(%3.2lf)", p.SpatialDecayFactor); break;
      default: break;
    }
    out += p.SpatSolMethod == 2 ? "       generated by Alpha\n" : "       generated by Other\n";
  }
  AppendFormat(out, "\nRandom number seed for design generation = %ld\n", static_cast<long>(p.Seed_annealing));
}

}  // namespace

// Prefers three fixed decimals and turns to six significant digits once that text passes 12
// characters. 12345678 gives 12345678.000, exactly 12 characters, and stays; 123456789 would take
// 13 and becomes 1.23457e+08.
std::string LogWeightText(double weight) {
  constexpr size_t kFixedWidth = 12;
  const std::string fixed = FormatText("%7.3lf", weight);
  return fixed.size() <= kFixedWidth ? fixed : FormatText("%7.6g", weight);
}

namespace {

// Relies on the effects being ordered with the NumberOfFactors main effects first: these print an
// upper bound and the main-effect weight. Later effects print the other weight and leave the bound
// blank. The effect count is clamped to 0..kMaxFactorialEffects before it indexes the labels and
// results.
void AppendFactorialEfficiencies(std::string& out, const DesignParameters& p, const DesignResults& results) {
  out += "\nFactorial design average efficiency factors\n";
  out += "\n    Effect         Ave Efficiency Factors    (Upper bounds)        (Weights)\n";
  out += "\n";
  const int effects = std::min(std::max(g_NumberOfEffects, 0), kMaxFactorialEffects);
  for (int e = 0; e < effects; ++e) {
    AppendFormat(out, "    %-12s          %8.6lf              ", g_EffectLabels[e],
                 results.FactorialEfficiencyFactors[e]);
    if (e < p.NumberOfFactors) {
      AppendFormat(out, "(%8.6lf)         (%s)", results.FactorialUpperBounds[e],
                   LogWeightText(p.WeightsMainFactorial).c_str());
    } else {
      AppendFormat(out, "                   (%s)", LogWeightText(p.WeightsIntFactorial).c_str());
    }
    out += "\n";
  }
}

// The meaning of an index depends on the design type. For a row-column design, 0 is row-column, 1
// column, 2 row and 3 spatial; for a block design, 0 is block and 1 spatial. Code that fills the
// results must keep this order. A spatial line is left without a newline, since the concurrence
// section opens with two.
void AppendEfficiencies(std::string& out, const DesignParameters& p, const DesignResults& results) {
  out += "\nAverage efficiency factors (Upper bounds)";
  const double* e = results.EfficiencyFactors;
  const double* u = results.UpperBounds;
  if (p.DesignType == 1 && p.Resolvable == 2) {
    // A partially replicated search lays out blocks only, the columns here
    // (its rows are the positions within them): its one figure and bound
    // are the columns', and no row or row-column figure was computed.
    out += "      (Weights)\n";
    AppendFormat(out, "    Column       %8.6lf  (%8.6lf)   (%7.3lf)", e[0], u[0], p.WeightsColumn);
    out += "\n";
  } else if (p.DesignType == 1) {
    out += "      (Weights)\n";
    AppendFormat(out, "    Row          %8.6lf  (%8.6lf)   (%s)", e[2], u[2], LogWeightText(p.WeightsRow).c_str());
    out += "\n";
    AppendFormat(out, "    Column       %8.6lf  (%8.6lf)   (%s)", e[1], u[1],
                 LogWeightText(p.WeightsColumn).c_str());
    out += "\n";
    AppendFormat(out, "    Row-Column   %8.6lf  (%8.6lf)   (%s)", e[0], u[0],
                 LogWeightText(p.WeightsRowColumn).c_str());
    out += "\n";
    if (p.Spatial) AppendFormat(out, "    Spatial      %8.6lf  (%8.6lf)", e[3], u[3]);
  } else {
    AppendFormat(out, "\n    Block        %8.6lf  (%8.6lf)\n", e[0], u[0]);
    if (p.Spatial) AppendFormat(out, "    Spatial      %8.6lf  (%8.6lf)", e[1], u[1]);
  }
}

void AppendConcurrences(std::string& out, const DesignParameters& p, int v, const DesignTable& design,
                        DesignResults& results) {
  out += "\n\nConcurrencies\n\n";
  const bool rowColumn = p.DesignType == 1;
  const int tableSize = std::min(std::max(g_ConcurrenceTableSize, 0), kMaxConcurrenceClasses);
  // Replaces whatever the results held, so the printed table and the counts the caller sees
  // afterwards agree. Row 0 belongs to rows, row 1 to columns or blocks.
  RecountConcurrences(rowColumn, v, design, tableSize, results.ConcurrenceCounts);
  const int (*counts)[kMaxConcurrenceClasses] = results.ConcurrenceCounts;
  if (rowColumn) {
    out += "Concurrence         Row        Column\n";
    for (int c = 0; c < tableSize; ++c) {
      if (counts[0][c] > 0 || counts[1][c] > 0) {
        AppendFormat(out, "     %2d         %6d        %6d\n", c, counts[0][c], counts[1][c]);
      }
    }
  } else {
    out += "Concurrence       Block\n";
    for (int c = 0; c < tableSize; ++c) {
      if (counts[1][c] > 0) AppendFormat(out, "     %2d         %6d\n", c, counts[1][c]);
    }
  }
}

}  // namespace

// An empty source brings back the local clock, because the log tests the source before calling it.
void SetLogDateSource(LogDateSource source) { DateSource() = std::move(source); }

namespace {

// The blocks of the real treatments: each block's real plots (empty blocks
// left out), in the order of the layout.
std::vector<std::vector<int>> RealBlocks(int v, const DesignTable& design) {
  std::vector<std::vector<int>> blocks;
  std::vector<int> block;
  for (int r = 0; r < design.replicates; ++r) {
    for (int c = 0; c < design.columns; ++c) {
      block.clear();
      for (int i = 0; i < design.rows; ++i) {
        const int t = design.at(r, i, c);
        // Dropping other plots here can leave blocks of different sizes, so the traces below take
        // each block's size from its own list.
        if (IsRealTreatment(t, v)) block.push_back(t);
      }
      if (!block.empty()) blocks.push_back(block);
    }
  }
  return blocks;
}

// trace(A^-1) of A = S - U U' on the treatment side: A (v x v) built whole.
int TreatmentSideTrace(int v, double R, const std::vector<std::vector<int>>& blocks,
                       double* trace, WorkPoll* poll) {
  OwnedRows<double> A(v, v);
  for (const std::vector<int>& block : blocks) {
    const double share = 1.0 / static_cast<double>(block.size());
    // Adds n_tp n_tq / k for this block, diagonal included. A treatment with two plots in a block
    // of four is met four times at its own diagonal cell, giving 4 / 4 = 1, as the formula asks.
    for (int tp : block) {
      for (int tq : block) A[tp][tq] += share;
    }
  }
  // Turns the sums into A from the upper triangle and mirrors it. With v = 3, R = 2 and blocks
  // {0,1}, {0,2}, {1,2}, the sums are 1 on the diagonal and 0.5 off it, so A has 5/6 and 1/12. Its
  // eigenvalues are 1, 0.75 and 0.75, and the trace of its inverse is 1 + 8/3.
  for (int i = 0; i < v; ++i) {
    A[i][i] = 1.0 - A[i][i] / R + 1.0 / v;
    for (int j = i + 1; j < v; ++j) {
      A[i][j] = 1.0 / v - A[i][j] / R;
      A[j][i] = A[i][j];
    }
  }
  return SymmetricPositiveInverseTrace(v, A.rows(), nullptr, trace, nullptr, poll);
}

// The same trace on the block side, for B blocks: with a = U' 1
// (a_j = sqrt(k_j / R)) and G = U' U (G_jl = sum over treatments of
// n_tj n_tl / (R sqrt(k_j k_l))), Woodbury's identity over
// S^-1 = I - J / 2v gives
//   A^-1 = S^-1 + S^-1 U F^-1 U' S^-1,  F = I - G + a a' / 2v (B x B),
//   trace(A^-1) = v - 1/2 - B + trace(F^-1) - a' F^-1 a / 4v,
// and F is positive definite exactly when A is.
int BlockSideTrace(int v, double R, const std::vector<std::vector<int>>& blocks, double* trace,
                   WorkPoll* poll) {
  const int B = static_cast<int>(blocks.size());
  std::vector<double> a(static_cast<size_t>(B));
  // Each treatment's blocks with the plots it has there.
  struct Incidence {
    int block;
    int count;
  };
  std::vector<std::vector<Incidence>> incidences(static_cast<size_t>(v));
  for (int j = 0; j < B; ++j) {
    // RealBlocks leaves out empty blocks, so no a_j is zero and the divisions by it below are
    // defined.
    a[static_cast<size_t>(j)] = std::sqrt(static_cast<double>(blocks[static_cast<size_t>(j)].size()) / R);
    for (int t : blocks[static_cast<size_t>(j)]) {
      std::vector<Incidence>& list = incidences[static_cast<size_t>(t)];
      // Blocks are visited in rising order, so a treatment's entry for block j, if it exists, is
      // the last one. A second plot in the block raises that count instead of adding a second
      // entry.
      if (!list.empty() && list.back().block == j) {
        ++list.back().count;
      } else {
        list.push_back({j, 1});
      }
    }
  }
  OwnedRows<double> F(B, B);
  // Subtracts G one treatment at a time, touching only pairs of blocks that share it. This needs F
  // to start at zero.
  for (const std::vector<Incidence>& list : incidences) {
    for (const Incidence& x : list) {
      for (const Incidence& y : list) {
        // n_tj n_tl / (R sqrt(k_j k_l)) = n_tj n_tl a_j^-1 a_l^-1 / R^2.
        F[x.block][y.block] -= x.count * y.count / (R * R * a[static_cast<size_t>(x.block)] *
                                                    a[static_cast<size_t>(y.block)]);
      }
    }
  }
  for (int j = 0; j < B; ++j) {
    F[j][j] += 1.0;
    for (int l = 0; l < B; ++l) F[j][l] += a[static_cast<size_t>(j)] * a[static_cast<size_t>(l)] / (2.0 * v);
  }
  double traceF = 0.0, form = 0.0;
  const int outcome = SymmetricPositiveInverseTrace(B, F.rows(), a.data(), &traceF, &form, poll);
  // Take one block {0,1} with v = 2 and R = 1: a = sqrt(2), G = 1 and F = 1 - 1 + 2/4 = 0.5. Then
  // traceF = 2, form = 4 and the trace is 2 - 0.5 - 1 + 2 - 4/8 = 2, which the caller turns into
  // efficiency 1. On any other outcome the caller's trace stays untouched.
  if (outcome == 0) *trace = v - 0.5 - B + traceF - form / (4.0 * v);
  return outcome;
}

}  // namespace

// Returns the harmonic mean of the v - 1 canonical efficiency factors, computed from the layout
// alone. An empty result means the poll stopped the work, whereas 0.0 means there is no usable
// figure: too few treatments or replicates, or a matrix that failed the inversion. Removing the
// eigenvalue 1 from the trace assumes that each real treatment stands on exactly `replicates`
// plots.
std::optional<double> RealTreatmentEfficiency(int v, int replicates, const DesignTable& design,
                                              WorkPoll* poll) {
  if (v < 2 || replicates < 1) return 0.0;
  // A = I - N K^-1 N' / R + J / v = S - U U' with S = I + J / v and
  // U = N K^-1/2 / sqrt(R) (v x B): its eigenvalues are the v - 1 canonical
  // efficiency factors and 1, so tr A^-1 = 1 + sum 1/e_i, and on this unit
  // scale the factor's pivot test is relative to the factors themselves.
  // The work is cubic in the smaller of v and B.
  const std::vector<std::vector<int>> blocks = RealBlocks(v, design);
  const double R = replicates;
  double trace = 0.0;
  // Both sides give the same trace, so the choice affects only the cost. With 200 treatments in 40
  // blocks, a 40 x 40 matrix is inverted instead of a 200 x 200 one.
  const int outcome = static_cast<int>(blocks.size()) < v
                          ? BlockSideTrace(v, R, blocks, &trace, poll)
                          : TreatmentSideTrace(v, R, blocks, &trace, poll);
  if (outcome == kInverseInterrupted) return std::nullopt;
  if (outcome != 0 || trace <= 1.0) return 0.0;
  // For the three blocks of two above, the trace is 11/3 and the result 2 / (8/3) = 0.75.
  return (v - 1) / (trace - 1.0);
}

namespace {

// Adds the pairs of real treatments that share a line of every replicate:
// lines holding `length` plots read by at(r, line, position). Stops early
// when a host's interrupt is pending (the writer then drops the log).
template <typename At>
void AddLinePairs(int v, int replicates, int lines, int length, At at, PairCounts* pairs) {
  for (int r = 0; r < replicates; ++r) {
    // The interrupt is tested once per line, so at most the current line is finished after it
    // arrives. The counts are then incomplete.
    for (int line = 0; line < lines && !InterruptPending(); ++line) {
      for (int p = 0; p < length; ++p) {
        const int a = at(r, line, p);
        if (!IsRealTreatment(a, v)) continue;
        // Starting after p takes each pair of plots once. A line holding a, a, b therefore adds
        // two to the pair a-b, the product of their plot counts.
        for (int q = p + 1; q < length; ++q) {
          const int b = at(r, line, q);
          if (IsRealTreatment(b, v)) pairs->Add(a, b);
        }
      }
    }
  }
}

}  // namespace

// Clears both rows in full before anything can return, so fewer than two treatments give all zeros
// and a block design leaves row 0 at zero. Three treatments in blocks {0,1}, {0,2}, {1,2} meet
// once per pair, giving counts[1][1] = 3.
void RecountConcurrences(bool rowColumn, int v, const DesignTable& design, int tableSize,
                         int counts[2][kMaxConcurrenceClasses]) {
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < kMaxConcurrenceClasses; ++c) counts[row][c] = 0;
  }
  tableSize = std::min(std::max(tableSize, 0), kMaxConcurrenceClasses);
  if (v < 2) return;
  PairCounts columns(v);
  AddLinePairs(v, design.replicates, design.columns, design.rows,
               [&](int r, int c, int p) { return design.at(r, p, c); }, &columns);
  columns.Tabulate(tableSize, counts[1]);
  if (!rowColumn) return;
  PairCounts rows(v);
  AddLinePairs(v, design.replicates, design.rows, design.columns,
               [&](int r, int i, int c) { return design.at(r, i, c); }, &rows);
  rows.Tabulate(tableSize, counts[0]);
}

// Appends to out without clearing it, and changes results where a figure is recounted. The poll
// governs only the efficiency recounts; the concurrence count watches for the interrupt itself.
void AppendDesignLog(std::string& out, const DesignParameters& p, int v, const DesignTable& design,
                     DesignResults& results, WorkPoll* recountPoll) {
  out += "                   Orvane Logfile\n\n";
  const LogDateSource& source = DateSource();
  AppendFormat(out, "Date and time are: %s\n", (source ? source() : LocalDateText()).c_str());
  AppendProperties(out, p);
  AppendParameters(out, p, v);
  if (g_EarlierStageDelivered > 0) {
    const int stage = g_EarlierStageDelivered;
    if (g_NextStageRan) {
      AppendFormat(out, "\nThe next stage recorded no design: this is the design of stage %d, "
                        "with its efficiency factors\n", stage);
    } else {
      AppendFormat(out, "\nThe run was stopped before stage %d: this is the design of stage %d, "
                        "with its efficiency factors\n", stage + 1, stage);
    }
    if (g_BlocksAreColumns) {
      out += "Its blocks are the columns of the row-column layout and its plots are in no rows: "
             "the rows were not searched\n";
    }
  }
  if (g_DesignCut) {
    AppendFormat(out, "\nDesign generated with %d treatments then cut\n", g_PlotsPerReplicate);
    // The layout still has the size that was searched, while v is the number of treatments kept,
    // so the recount sees only those. Bound and figure are replaced together or not at all, so the
    // printed pair always refers to one design; if the recount stops, the log says which.
    const std::optional<double> recounted = RealTreatmentEfficiency(v, p.Replicates, design, recountPoll);
    if (recounted) {
      results.UpperBounds[0] = UnequalBlockUpperBound(v, p.BlockSize, p.Replicates);
      results.EfficiencyFactors[0] = *recounted;
    } else {
      AppendFormat(out,
                   "\nRecount stopped: the Block line is that of the %d treatments searched, "
                   "before the cut\n",
                   g_PlotsPerReplicate);
    }
  } else if (g_UnequalBlocks && p.Resolvable == 1 && p.DesignType == 0 && !p.Factorial) {
    // Blocks of two sizes: the search's figure carries the rounding of its
    // updates, which grows as the design nears singularity; the log gives
    // the delivered design's own.
    const std::optional<double> recounted = RealTreatmentEfficiency(v, p.Replicates, design, recountPoll);
    if (recounted) {
      results.EfficiencyFactors[0] = *recounted;
    } else {
      out += "\nRecount stopped: the Block line is the search's own figure\n";
    }
  }
  // A factorial log ends with its effects table and has no concurrence section.
  if (p.Factorial) {
    AppendFactorialEfficiencies(out, p, results);
    return;
  }
  AppendEfficiencies(out, p, results);
  AppendConcurrences(out, p, v, design, results);
}

}  // namespace orv
