// The plain-text report of a crossover run (members of CrossoverParameters).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "crossover/crossover_parameters.h"
#include "crossover/crossover_run_dialog.h"
#include "frame/state/shared_globals.h"

namespace {

// printf-style text written through WriteText, so that the filled text is
// never read as a format again.
template <typename... Args>
void WriteFormatted(const CrossoverParameters& record, std::FILE* f, const char* format, Args... args) {
  // The buffer holds 255 characters and the terminator. snprintf cuts a longer text instead of
  // overrunning it, so a call should carry one short piece of the report.
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  record.WriteText(f, text);
}

// Decimal 1 .. t, or "(a,b,...)" with the factor levels of a factorial
// treatment (first factor slowest, levels from 1).
std::vector<std::string> TreatmentLabels(const CrossoverParameters& record) {
  const int t = record.NumberOfTreatments;
  // A negative count would turn into a huge size_t, hence the clamp. The loop below then does not
  // run and the result is empty.
  std::vector<std::string> labels(static_cast<size_t>(std::max(t, 0)));
  for (int k = 0; k < t; ++k) {
    if (!record.FactorialTreatments) {
      labels[k] = std::to_string(k + 1);
      continue;
    }
    std::vector<int> level(static_cast<size_t>(record.NumberOfTreatmentFactors));
    int rest = k;
    // The digits of k in a mixed radix, split off from the last factor backwards. With levels 2
    // and 3, k = 5 gives 5 % 3 + 1 = 3, then 1 % 2 + 1 = 2, so the label is "(2,3)".
    for (int f = record.NumberOfTreatmentFactors - 1; f >= 0; --f) {
      // A level count below 1 is taken as 1, so that neither the remainder nor the division is by
      // zero; that factor then stays at level 1.
      const int n = std::max(record.TreatmentFactorLevels[f], 1);
      level[f] = rest % n + 1;
      rest /= n;
    }
    std::string text = "(";
    for (size_t f = 0; f < level.size(); ++f) text += (f ? "," : "") + std::to_string(level[f]);
    labels[k] = text + ")";
  }
  return labels;
}

}  // namespace

// The length without the terminator: a caller that sizes DesignLabels from it needs a capacity one
// larger, or CopyCellLabel cuts the longest label. "(1,1)" gives 5 and needs 6. The result is 0
// when there are no treatments.
size_t LongestTreatmentLabel(const CrossoverParameters& record) {
  size_t longest = 0;
  for (const std::string& label : TreatmentLabels(record)) longest = std::max(longest, label.size());
  return longest;
}

namespace {

// A cell's buffer in the caller's table: the label cut to the capacity and
// always terminated.
void CopyCellLabel(const CrossoverParameters& record, DesignLabels labels, int period, int subject,
                   const std::string& label) {
  // A caller that wants no table passes null cells or a capacity of 0; the report itself is
  // written all the same.
  if (!labels.cells || labels.capacity == 0) return;
  // The cells lie period by period. With 4 subjects and a capacity of 6, period 3 and subject 0
  // (both from 0) start at (3 * 4 + 0) * 6 = 72. The casts keep the product out of int.
  char* cell = labels.cells +
               (static_cast<size_t>(period) * static_cast<size_t>(record.NumberOfSubjects) + subject) *
                   labels.capacity;
  std::snprintf(cell, labels.capacity, "%s", label.c_str());
}

// Width of a design column: 3F + 1 characters. A record without factorial
// treatments counts at least one factor, so that its labels never run
// together.
int ColumnFactors(const CrossoverParameters& record) {
  // A label of F one-digit levels takes 2F + 1 characters, so 3F + 1 leaves F blanks before it:
  // "(1,1)" stands in 7 columns.
  return record.FactorialTreatments ? record.NumberOfTreatmentFactors
                                    : std::max(record.NumberOfTreatmentFactors, 1);
}

// The effect groups of a model, in group order: their kinds below.
enum EffectKind { kDirect, kCarryover, kInteractionEffect, kAdjacency, kFirstOrder, kSecondOrderEffect };

// The position of a kind in this list is the index g into the weights, the summary values and the
// last dimension of the factor tables. A change of order here must go with a change of order in
// all of them. The additive and the placebo model take the default.
std::vector<EffectKind> ModelGroups(int model) {
  switch (model) {
    case kNoCarryover:
    case kProportionality:
      return {kDirect};
    case kInteraction:
      return {kDirect, kCarryover, kInteractionEffect};
    case kSelfAdjacency:
      return {kDirect, kCarryover, kAdjacency};
    case kSecondOrder:
      return {kDirect, kFirstOrder, kSecondOrderEffect};
    default:
      return {kDirect, kCarryover};
  }
}

// Indexed by the enum value, so the formats must stay in the order of EffectKind. Each takes two
// doubles, the efficiency and then the weight.
const char* SummaryFormat(EffectKind kind) {
  static const char* const kFormats[] = {
      "     Direct effects       = %10.6lf      (%6.3lf)\n",
      "     Carryover effects    = %10.6lf      (%6.3lf)\n",
      "     Interaction effects  = %10.6lf      (%6.3lf)\n",
      "     Adjacency effects    = %10.6lf      (%6.3lf)\n",
      "     First-order effects  = %10.6lf      (%6.3lf)\n",
      "     Second-order effects = %10.6lf      (%6.3lf)\n",
  };
  return kFormats[kind];
}

// In the order of EffectKind as well, but with one double, the weight. The direct heading has no
// leading line break because it follows a heading or the placebo line directly.
const char* TableHeading(EffectKind kind) {
  static const char* const kHeadings[] = {
      "     Direct effects(Weight=%6.3lf)\n Main\n",
      "\nCarryover effects(Weight=%6.3lf)\n Main\n",
      "\nInteraction effects(Weight=%6.3lf)\n Main\n",
      "\nAdjacency effects(Weight=%6.3lf)\n Main\n",
      "\nFirst order effects(Weight=%6.3lf)\n Main\n",
      "\nSecond order effects(Weight=%6.3lf)\n Main\n",
  };
  return kHeadings[kind];
}

// The effect groups the search computed (G of the settings), at most 3.
int ComputedGroups() { return std::min(std::max(CrossoverSettings.NumberOfEffectGroups, 0), kCrossoverMaxGroups); }

}  // namespace

// No error is returned here. A failed write stays recorded in the stream, and WriteCrossoverReport
// asks for it once at the end.
void CrossoverParameters::WriteText(std::FILE* f, const char* text) const { std::fputs(text, f); }

void CrossoverParameters::WriteRule(std::FILE* f, int n) const {
  for (int i = 0; i < n; ++i) std::fputc('-', f);
  std::fputc('\n', f);
}

void CrossoverParameters::WriteRightAligned(std::FILE* f, int value, int width) const {
  WriteLabel(f, std::to_string(value).c_str(), width);
}

// Blanks go on the left. A label as wide as the column or wider gets none and is written whole, so
// later columns shift but no character is lost.
void CrossoverParameters::WriteLabel(std::FILE* f, const char* label, int width) const {
  for (int i = static_cast<int>(std::strlen(label)); i < width; ++i) std::fputc(' ', f);
  WriteText(f, label);
}

// Writes every group of the model, whatever number of groups the settings give, so values must be
// filled for up to three. Values and weights are picked by position g, not by kind: under the
// second-order model values[1] is the first-order effect.
void CrossoverParameters::WriteEffectSummary(std::FILE* f, int model, const double values[3]) const {
  const std::vector<EffectKind> groups = ModelGroups(model);
  for (size_t g = 0; g < groups.size(); ++g)
    WriteFormatted(*this, f, SummaryFormat(groups[g]), values[g], CrossoverSettings.EffectGroupWeights[g]);
}

// Reads main[a][g], and pairs[a][b][g] for a < b only, so the other pair entries may stay unset.
// The placebo value is used only under the placebo model with PlaceboCarryover on.
void CrossoverParameters::WriteEffectTables(std::FILE* f, int model, int factors, double** main,
                                            double*** pairs, double placeboVersusDirect) const {
  std::vector<EffectKind> groups = ModelGroups(model);
  if (model == kPlacebo) {
    groups = {kDirect};
    if (CrossoverSettings.PlaceboCarryover) {
      WriteFormatted(*this, f, "\nPlacebo v Direct      = %10.6lf\n\n", placeboVersusDirect);
      groups.push_back(kCarryover);
    }
  }
  // Only the groups the search computed were copied (two under the
  // interaction model with factorial treatments).
  groups.resize(std::min(groups.size(), static_cast<size_t>(ComputedGroups())));
  for (size_t g = 0; g < groups.size(); ++g) {
    WriteFormatted(*this, f, TableHeading(groups[g]), CrossoverSettings.EffectGroupWeights[g]);
    for (int a = 0; a < factors; ++a)
      WriteFormatted(*this, f, "       Factor %d          = %10.6lf         (%6.3lf)\n", a + 1, main[a][g],
                     CrossoverSettings.MainEffectWeight);
    // With one factor the pair loops do not run, and this heading stands without lines below it.
    // Three factors give 1-2, 1-3 and 2-3.
    WriteText(f, " Interactions\n");
    for (int a = 0; a < factors - 1; ++a)
      for (int b = a + 1; b < factors; ++b)
        WriteFormatted(*this, f, "          %d-%d            = %10.6lf         (%6.3lf)\n", a + 1, b + 1,
                       pairs[a][b][g], CrossoverSettings.InteractionEffectWeight);
  }
}

// The design holds treatment numbers from 0, used unchecked as indexes into the label list, so
// each must be below NumberOfTreatments. The caller's cells are filled along the way with the same
// text that FillCrossoverLabels gives.
void CrossoverParameters::WriteCrossoverDesignTable(std::FILE* f, DesignLabels labels) const {
  const std::vector<std::string> treatmentLabels = TreatmentLabels(*this);
  const int factors = ColumnFactors(*this), width = 3 * factors + 1;
  WriteText(f, "\nCrossover Design:\n\n");
  WriteText(f, "\n       ");
  WriteRule(f, width * NumberOfSubjects);
  WriteText(f, " subject ");
  // The heading " subject " has nine characters but a row starts with eight, so the first number
  // gets a width of its own. With one factor it ends in column 12, like the labels below it.
  WriteRightAligned(f, 1, 2 * factors + 1);
  for (int s = 2; s <= NumberOfSubjects; ++s) WriteRightAligned(f, s, width);
  WriteText(f, "\n period+");
  WriteRule(f, width * NumberOfSubjects);
  for (int p = 0; p < NumberOfPeriods; ++p) {
    WriteRightAligned(f, p + 1, 4);
    WriteText(f, "   |");
    for (int s = 0; s < NumberOfSubjects; ++s) {
      const std::string& label = treatmentLabels[g_OutputDesign[0][p][s]];
      // The caller's cell may be cut to its capacity, while the file gets the full label.
      CopyCellLabel(*this, labels, p, s, label);
      WriteLabel(f, label.c_str(), width);
    }
    WriteText(f, "\n");
  }
}

// The variance of the difference of direct effects i and j is w(i,i) + w(j,j) - 2 w(i,j), printed
// as an upper triangle. The matrix is not read when t is below 2, so it may be null then.
void CrossoverParameters::WritePairwiseVariances(std::FILE* f, int model, int t, int periods, int parameters,
                                                 double** variances) const {
  WriteText(f, "Pairwise variances (Direct effects)\n");
  // W = C V C': under the interaction model each direct effect i is adjusted
  // by (P - 1) / (t P) of every interaction a -> i (parameter 2t + a t + i).
  std::vector<std::vector<std::pair<int, double>>> rows(static_cast<size_t>(std::max(t, 0)));
  for (int i = 0; i < t; ++i) {
    // Row i of C is kept as pairs of parameter and coefficient, since most coefficients are zero.
    // Direct effect i is parameter i itself.
    rows[i].push_back({i, 1.0});
    if (model != kInteraction) continue;
    // For 2 treatments and 3 periods this is 2 / 6 = 1/3. Direct effect 0 then takes a third of
    // parameters 4 and 6, and effect 1 a third of 5 and 7.
    const double share = (periods - 1.0) / (static_cast<double>(t) * periods);
    for (int a = 0; a < t; ++a)
      if (2 * t + a * t + i < parameters) rows[i].push_back({2 * t + a * t + i, share});
  }
  auto w = [&](int i, int j) {
    double sum = 0.0;
    for (const auto& [k, ck] : rows[i])
      for (const auto& [l, cl] : rows[j]) sum += ck * variances[k][l] * cl;
    return sum;
  };
  // Each diagonal value enters t - 1 differences, so it is worked out once.
  std::vector<double> diagonal(rows.size());
  if (t > 1)
    for (int i = 0; i < t; ++i) diagonal[i] = w(i, i);
  for (int i = 0; i < t - 1; ++i) {
    WriteText(f, "\n");
    // Row i skips i columns of seven, which keeps each column on one second treatment j.
    for (int j = 0; j < i; ++j) WriteFormatted(*this, f, "%7s", "       ");
    for (int j = i + 1; j < t; ++j) WriteFormatted(*this, f, "%7.3lf", diagonal[i] + diagonal[j] - 2.0 * w(i, j));
  }
  WriteText(f, "\n\n");
}

// The label list is the step that allocates, and it is built before the first cell is touched, so
// a failure leaves the caller's cells as they were.
int CrossoverParameters::FillCrossoverLabels(DesignLabels labels) const {
  try {
    const std::vector<std::string> treatmentLabels = TreatmentLabels(*this);
    for (int p = 0; p < NumberOfPeriods; ++p)
      for (int s = 0; s < NumberOfSubjects; ++s)
        CopyCellLabel(*this, labels, p, s, treatmentLabels[g_OutputDesign[0][p][s]]);
  } catch (const std::bad_alloc&) {
    CXRunDialog window;
    window.ReportOutOfMemory();
    return kReportOutOfMemory;
  }
  return 1;
}

// Returns 1 for a report written whole, 0 when the file failed or was cut short though the labels
// are filled, and kReportOutOfMemory when there are no labels either.
int CrossoverParameters::WriteCrossoverReport(DesignLabels labels) const {
  // The caller's design comes from the labels: they are filled whole before
  // anything is written, or not at all when memory runs out.
  if (FillCrossoverLabels(labels) == kReportOutOfMemory) return kReportOutOfMemory;
  std::FILE* f = std::fopen(ReportFile, "w");
  if (!f) {
    CXRunDialog window;
    window.ReportFileOpenFailure(0, ReportFile);
    return 0;
  }
  try {
    WriteText(f, "                   OrvXover output\n");
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // asctime ends its text with a line break, so the one in the format makes a blank line. The
    // fallback "\n" keeps the same layout.
    WriteFormatted(*this, f, "Time generated: %s\n", local ? std::asctime(local) : "\n");
    WriteText(f, "Model\n");
    const int model = CarryoverModel;
    // A model number outside the name table prints an empty name instead of reading past the
    // array.
    const char* name = model >= 0 && model < kCrossoverModels ? CrossoverSettings.CarryoverModelNames[model] : "";
    WriteFormatted(*this, f, FactorialTreatments ? "     Factorial %s" : "     %s", name);
    if (model == kProportionality)
      WriteFormatted(*this, f, ": Proportion = %4.2lf\n", CarryoverProportion);
    else if (model == kPlacebo)
      WriteFormatted(*this, f, ": %d placebos\n", NumberOfPlacebos);
    else
      WriteText(f, "\n");
    if (CorrelationModel == kUncorrelated) WriteText(f, "     Uncorrelated\n");
    if (CorrelationModel == kLinearVariance) WriteText(f, "     Linear variance\n");
    if (CorrelationModel == kExponentialVariance)
      WriteFormatted(*this, f, "    Exponential variance (parameter=%4.2lf)\n", CorrelationParameter);
    if (FixedPeriods > 0) WriteFormatted(*this, f, "     Fixed periods = %d\n", FixedPeriods);
    if (SubjectsOptimization) WriteText(f, "     Subjects optimization\n");
    if (PeriodsOptimization) WriteText(f, "     Periods optimization\n");
    WriteText(f, "\nDesign Parameters\n");
    WriteFormatted(*this, f, "     Treatments %3d\n", NumberOfTreatments);
    WriteFormatted(*this, f, "     Periods    %3d\n", NumberOfPeriods);
    WriteFormatted(*this, f, "     Subjects   %3d\n", NumberOfSubjects);
    const int factors = NumberOfTreatmentFactors;
    if (FactorialTreatments) {
      WriteText(f, "     Factors: ");
      for (int a = 0; a < factors - 1; ++a) WriteFormatted(*this, f, "%3d x", TreatmentFactorLevels[a]);
      // The last factor has no " x" after it. The index needs at least one factor when the
      // treatments are factorial.
      WriteFormatted(*this, f, "%3d\n", TreatmentFactorLevels[factors - 1]);
    }
    WriteFormatted(*this, f, "\nRandom number seed for design generation = %ld\n", static_cast<long>(RandomSeed));
    if (UnequalReplication) {
      WriteText(f, "\nTreatment Replication\n");
      for (int i = 0; i < NumberOfTreatments; ++i)
        WriteFormatted(*this, f, "  %3d     %5d\n", i + 1, TreatmentReplication[i]);
      WriteText(f, "\n");
    }
    if (ContrastWeightsGiven) {
      WriteText(f, "Treatment contrast weights\n");
      for (int i = 0; i < NumberOfTreatments - 1; ++i)
        for (int j = i + 1; j < NumberOfTreatments; ++j)
          WriteFormatted(*this, f, "%2d - %2d    %4.2lf\n", i + 1, j + 1, ContrastWeights[i][j]);
    }
    WriteText(f, "\nEfficiency factors:                         (Weights)\n");
    if (!FactorialTreatments) {
      WriteEffectSummary(f, model, g_CrossoverResults.EffectGroupEfficiency);
    } else {
      // Row pointers into the result record: the writer reads only the
      // groups the search computed.
      std::vector<double*> main(static_cast<size_t>(factors));
      // One block for the pointers of all factor pairs; pairs[a] points at entry a * factors in
      // it. The three vectors only refer to the results and must live until WriteEffectTables
      // returns.
      std::vector<double*> pairRows(static_cast<size_t>(factors) * static_cast<size_t>(factors));
      std::vector<double**> pairs(static_cast<size_t>(factors));
      for (int a = 0; a < factors; ++a) {
        main[a] = g_CrossoverResults.FactorEfficiency[a];
        pairs[a] = pairRows.data() + static_cast<size_t>(a) * factors;
        for (int b = 0; b < factors; ++b) pairs[a][b] = g_CrossoverResults.FactorPairEfficiency[a][b];
      }
      WriteEffectTables(f, model, factors, main.data(), pairs.data(), g_CrossoverResults.PlaceboVersusDirect);
    }
    WriteCrossoverDesignTable(f, labels);
    WriteText(f, "\n");
    if (!FactorialTreatments) {
      // The matrix must have NumberOfModelParameters rows and columns under the same model,
      // because both are handed over together.
      if (PairwiseVariancesWanted == 1)
        WritePairwiseVariances(f, model, NumberOfTreatments, NumberOfPeriods,
                               CrossoverSettings.NumberOfModelParameters, g_CrossoverVariances);
      WriteText(f, "\n");
    }
  } catch (const std::bad_alloc&) {
    // The labels are whole; only the report is cut short.
    std::fclose(f);
    CXRunDialog window;
    window.ReportOutOfMemory();
    // Not kReportOutOfMemory, which would tell the caller that the labels are missing too.
    return 0;
  }
  // The error flag has to be read before fclose ends the stream. fclose flushes what is still
  // buffered, so a full disk may show only there; it stands first in the condition so that the
  // file is closed even after an earlier error.
  const bool written = std::ferror(f) == 0;
  if (std::fclose(f) == 0 && written) return 1;
  // A short write (a full disk): the same warning as a file that cannot be
  // opened, the design still delivered through the labels.
  CXRunDialog window;
  window.ReportFileWriteFailure(ReportFile);
  return 0;
}
