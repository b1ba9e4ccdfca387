#pragma once
// The records of the crossover generator: the parameter record a caller fills
// (CrossoverParameters), the result record (CrossoverResults) with its one
// process-wide instance, the variance matrix of the best design, and the
// settings object built at load (CrossoverSettings).
//
// A crossover design gives each of N subjects a sequence of P treatments, one
// per period, out of t treatments: D[period][subject], treatments 0 .. t-1
// inside the library and 1 .. t in every text. With FactorialTreatments set,
// treatment k has level ((k div s_f) mod n_f) + 1 of factor f (n_f its levels,
// s_f the product of the levels of the factors after f: the first factor
// varies slowest).
//
// The records are plain C-layout values (char, int and double arrays), so a
// host can include this header and fill a record without linking the
// library; the layout is pinned by the static_asserts below.
//
//   CrossoverParameters p{};              // zeroed; then
//   SetCrossoverDefaults(p);              // every contrast weight 1.0, F = 1
//   p.NumberOfTreatments = 3; p.NumberOfPeriods = 3; p.NumberOfSubjects = 6;
//   p.CarryoverModel = 1;
//   if (!CheckCrossoverParameters(p)) puts(g_MessageBuffer);
#include <cstddef>
#include <cstdio>
#include <string>

constexpr int kCrossoverMaxTreatments = 50;     // ContrastWeights covers 50 treatments
constexpr int kCrossoverReplicationSlots = 200;
constexpr int kCrossoverMaxFactors = 100;
constexpr int kCrossoverPathSize = 200;
constexpr int kCrossoverModels = 9;
constexpr int kCrossoverMaxGroups = 3;

// Carry-over models (CarryoverModel) and within-subject correlation models
// (CorrelationModel).
enum CrossoverModelIndex {
  kNoCarryover = 0,
  kAdditive = 1,
  kInteraction = 2,
  kSelfAdjacency = 3,
  kProportionality = 4,
  kPlacebo = 5,
  kNoSelfCarryover = 6,
  kTreatmentDecay = 7,
  kSecondOrder = 8,
};
enum CrossoverCorrelation { kUncorrelated = 0, kLinearVariance = 1, kExponentialVariance = 2, kModSecondDifference = 3 };

// The caller's table of treatment labels, one buffer of capacity bytes per
// design cell, period after period (cells[(period * subjects + subject) *
// capacity]). The report copies each cell's label into it, cut to fit and
// always zero-terminated.
struct DesignLabels {
  char* cells;
  size_t capacity;
};

struct CrossoverParameters {
  char ReportFile[kCrossoverPathSize];   // report file name, zero-terminated
  int NumberOfTreatments;                // t, 2 .. 50
  int NumberOfSubjects;                  // N: the columns of the design
  int NumberOfPeriods;                   // P: the rows of the design
  int CarryoverModel;                    // 0 .. 8 (CrossoverModelIndex)
  double CarryoverProportion;            // lambda of the Proportionality model
  int NumberOfPlacebos;                  // Placebo model: treatments 0 .. z-1 leave no carry-over
  int FixedPeriods;                      // leading periods read from the start-design file
  int SubjectsOptimization;              // 1: spread each treatment evenly over the subjects
  int PeriodsOptimization;               // 1: ... and over the periods (needs the former)
  int TreatmentReplication[kCrossoverReplicationSlots];  // entries 0 .. t-1 add up to N P
  int FillByReplication;                 // start design: 1 fills by FillReplication, 0 cyclically
  int FillReplication[kCrossoverReplicationSlots];
  int UnequalReplication;                // set by the check
  int ContrastWeightsGiven;              // non-zero: the report lists the weights
  int CorrelationModel;                  // CrossoverCorrelation
  double CorrelationParameter;           // rho of the exponential model
  int NumberOfTreatmentFactors;          // F, 1 .. 100 with factorial treatments
  int TreatmentFactorLevels[kCrossoverMaxFactors];  // product t
  int FactorialTreatments;               // non-zero: treatments are level combinations
  int PairwiseVariancesWanted;           // 1: the report adds the direct pairwise variances
  int RandomSeed;                        // seed of the library's runtime generator
  // [i][j], 0 <= i < j < t: weight of the contrast of treatments i and j.
  // Every evaluation builds its contrast matrix from these, so a record
  // without weights of its own needs them at 1.0 (SetCrossoverDefaults).
  double ContrastWeights[kCrossoverMaxTreatments][kCrossoverMaxTreatments];

  // The efficiency factors of a given design (no search, no window). The
  // record supplies only FactorialTreatments and ContrastWeights; everything
  // else comes from the arguments. efficiency[3] receives the effect groups'
  // factors (0 for groups the model lacks); with FactorialTreatments set,
  // main[f][g] and pairs[f][h][g] (f < h) receive the factorial efficiencies
  // instead, for the groups a search keeps (two under model 2, one under
  // model 5; null tables are fine otherwise). The figures are those a search
  // records for the design (orv::EvaluateCrossover). Arguments that would index
  // outside the tables are refused: nothing is read and efficiency is zeroed
  // (CrossoverEvaluationRefusal says why). A design whose information matrix
  // is singular, or a failed work allocation, gives zeros (orv::EvaluateCrossover
  // tells them apart).
  void EvaluateCrossoverDesign(int model, int t, int periods, int subjects, int** design,
                               double proportion, int placebos, double* efficiency,
                               int correlationModel, double correlationParameter, int factors,
                               const int* levels, double** main, double*** pairs) const;

  // The report of a run (crossover_report.cpp): the model, the sizes, the
  // seed, the replications and contrast weights when they matter, the
  // efficiencies of g_CrossoverResults, the design of g_OutputDesign[0] as a
  // period x subject table (which also fills labels, when cells is not null)
  // and the pairwise variances of g_CrossoverVariances. Written to
  // ReportFile, replacing it. The labels are filled first, whole. When the
  // file cannot be created or written whole, "Cannot open file ..." or
  // "Cannot write file ..." is shown as a warning and 0 is returned (the
  // labels are filled all the same); 1 when the report was written;
  // kReportOutOfMemory, with "Not enough memory to run this design" shown
  // and no report, when the labels could not be made.
  static constexpr int kReportOutOfMemory = -1;
  int WriteCrossoverReport(DesignLabels labels) const;
  // The labels alone, as WriteCrossoverReport fills them: 1, or
  // kReportOutOfMemory (shown) when they could not be made.
  int FillCrossoverLabels(DesignLabels labels) const;
  void WriteText(std::FILE* f, const char* text) const;
  void WriteRule(std::FILE* f, int n) const;
  void WriteRightAligned(std::FILE* f, int value, int width) const;
  void WriteLabel(std::FILE* f, const char* label, int width) const;
  void WriteEffectSummary(std::FILE* f, int model, const double values[3]) const;
  void WriteEffectTables(std::FILE* f, int model, int factors, double** main, double*** pairs,
                         double placeboVersusDirect) const;
  void WriteCrossoverDesignTable(std::FILE* f, DesignLabels labels) const;
  void WritePairwiseVariances(std::FILE* f, int model, int t, int periods, int parameters,
                              double** variances) const;
};

static_assert(offsetof(CrossoverParameters, NumberOfTreatments) == 200, "record layout");
static_assert(offsetof(CrossoverParameters, CarryoverProportion) == 216, "record layout");
static_assert(offsetof(CrossoverParameters, TreatmentReplication) == 240, "record layout");
static_assert(offsetof(CrossoverParameters, FillReplication) == 1044, "record layout");
static_assert(offsetof(CrossoverParameters, CorrelationParameter) == 1856, "record layout");
static_assert(offsetof(CrossoverParameters, TreatmentFactorLevels) == 1868, "record layout");
static_assert(offsetof(CrossoverParameters, RandomSeed) == 2276, "record layout");
static_assert(offsetof(CrossoverParameters, ContrastWeights) == 2280, "record layout");
static_assert(sizeof(CrossoverParameters) == 22280, "record layout");

struct CrossoverResults {
  double SubjectCountSquares;   // balance sum over subjects (0.0 when not balanced)
  double PeriodCountSquares;    // balance sum over periods (0.0 without period optimisation)
  double EffectGroupEfficiency[kCrossoverMaxGroups];
  double FactorEfficiency[kCrossoverMaxFactors][kCrossoverMaxGroups];            // [f][g]
  double FactorPairEfficiency[kCrossoverMaxFactors][kCrossoverMaxFactors][kCrossoverMaxGroups];  // [f][h][g], f < h
  double PlaceboVersusDirect;
};

static_assert(offsetof(CrossoverResults, EffectGroupEfficiency) == 16, "record layout");
static_assert(offsetof(CrossoverResults, FactorEfficiency) == 40, "record layout");
static_assert(offsetof(CrossoverResults, FactorPairEfficiency) == 2440, "record layout");
static_assert(sizeof(CrossoverResults) == 30306 * sizeof(double), "record layout");

// The process-wide settings, built at load. The search rewrites the three
// model fields (NumberOfEffectGroups, NumberOfModelParameters,
// EffectGroupWeights) at its start; they stay for the report of that run.
struct CrossoverSettingsRecord {
  CrossoverSettingsRecord();  // the load-time values

  char StartDesignFile[kCrossoverPathSize];                 // "design.des"
  char CarryoverModelNames[kCrossoverModels][100];          // by CarryoverModel
  int RecomputeAfterFailedUpdate;                           // 1
  int DifficultyDelaySeconds;                               // 30
  int NumberOfEffectGroups;                                 // 0 until a search
  double MainEffectWeight;                                  // 0.8
  double InteractionEffectWeight;                           // 0.2
  double EffectGroupWeights[kCrossoverMaxGroups];           // 0.9, 0.1, 0.1 until a search
  int PlaceboCarryover;                                     // 0; nothing changes it
  int NumberOfModelParameters;                              // 0 until a search
};

extern CrossoverSettingsRecord CrossoverSettings;
// The results of the last accepted design; never cleared between runs.
extern CrossoverResults g_CrossoverResults;
// NumberOfModelParameters rows of as many doubles: the variance matrix of the
// best design's parameter estimates (the run window allocates and frees it).
extern double** g_CrossoverVariances;

// A record's defaults beyond the zeros: every contrast weight 1.0 and one
// treatment factor (the report's column widths come from the factor count).
// Inline, so that a host can use it without linking the library.
inline void SetCrossoverDefaults(CrossoverParameters& record) {
  for (auto& row : record.ContrastWeights)
    for (double& w : row) w = 1.0;
  record.NumberOfTreatmentFactors = 1;
}

// The length of the longest treatment label of an accepted record (the
// number t, or "(a,b,...)" with the factor levels of a factorial treatment),
// without its terminator: a label cell needs one byte more.
size_t LongestTreatmentLabel(const CrossoverParameters& record);

// Why the errors' correlation within subjects cannot be used, or empty: a
// model other than 0 (uncorrelated), 1 (linear variance) or 2 (exponential),
// or an exponential parameter outside (-1, 1), whose within-subject matrix
// is not positive definite. The search's check and the evaluation entry
// both refuse with it.
std::string CrossoverCorrelationRefusal(int correlationModel, double correlationParameter);

// Normalises and validates a record: spreads N P evenly over the treatments
// when TreatmentReplication does not add up to it, sets UnequalReplication,
// and refuses (returns 0, the reason in g_MessageBuffer) a record the search
// cannot index or that no connected design can satisfy. 1 accepts.
int CheckCrossoverParameters(CrossoverParameters& record);
