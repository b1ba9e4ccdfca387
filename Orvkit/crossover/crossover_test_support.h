#pragma once
// Designs for the crossover tests, written as the subjects' sequences.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "crossover/crossover_information.h"
#include "crossover/crossover_parameters.h"
#include "crossover/crossover_residual.h"
#include "crossover/crossover_tables.h"
#include "platform/clock.h"
#include "platform/events.h"

namespace orv {
namespace crossovertest {

// A p x n design, row-major, with its row pointers.
struct Design {
  int p = 0;
  int n = 0;
  std::vector<int> cells;
  std::vector<int*> rowPointers;

  Design() = default;
  Design(int periods, int subjects) : p(periods), n(subjects), cells(size_t(periods) * subjects, 0) { Point(); }
  Design(const Design& other) : p(other.p), n(other.n), cells(other.cells) { Point(); }
  int** rows() { return rowPointers.data(); }
  int& at(int j, int s) { return cells[size_t(j) * n + s]; }

 private:
  void Point() {
    rowPointers.resize(size_t(p));
    for (int j = 0; j < p; ++j) rowPointers[j] = cells.data() + size_t(j) * n;
  }
};

// One string per subject: digits 1..9 or letters A..Z, 0-based in the design.
inline Design FromSequences(const std::vector<std::string>& subjects) {
  Design d(static_cast<int>(subjects[0].size()), static_cast<int>(subjects.size()));
  for (int s = 0; s < d.n; ++s) {
    for (int j = 0; j < d.p; ++j) {
      const char c = subjects[s][j];
      d.at(j, s) = (c >= 'A' && c <= 'Z') ? c - 'A' : c - '1';
    }
  }
  return d;
}

// Rows of a design given period by period (0-based treatments).
inline Design FromPeriods(const std::vector<std::vector<int>>& periods) {
  Design d(static_cast<int>(periods.size()), static_cast<int>(periods[0].size()));
  for (int j = 0; j < d.p; ++j)
    for (int s = 0; s < d.n; ++s) d.at(j, s) = periods[j][s];
  return d;
}

// The cyclic development of a sequence: subject k adds k mod t.
inline std::vector<std::string> Cyclic(const std::string& first, int t) {
  std::vector<std::string> out;
  for (int k = 0; k < t; ++k) {
    std::string s = first;
    for (char& c : s) c = static_cast<char>('1' + (c - '1' + k) % t);
    out.push_back(s);
  }
  return out;
}

// The design with its last period repeated.
inline Design WithExtraPeriod(const Design& d) {
  Design e(d.p + 1, d.n);
  for (int j = 0; j < d.p; ++j)
    for (int s = 0; s < d.n; ++s) e.at(j, s) = d.cells[size_t(j) * d.n + s];
  for (int s = 0; s < d.n; ++s) e.at(d.p, s) = d.cells[size_t(d.p - 1) * d.n + s];
  return e;
}

inline Design Williams3() { return FromSequences({"123", "231", "312", "321", "132", "213"}); }
inline Design Williams4() { return FromSequences({"1243", "2314", "3421", "4132"}); }
inline Design Williams5() {
  std::vector<std::string> s = Cyclic("12534", 5);
  for (const std::string& x : Cyclic("43521", 5)) s.push_back(x);
  return FromSequences(s);
}
inline Design Williams6() { return FromSequences(Cyclic("126354", 6)); }

// t treatments in P periods on N subjects.
inline void SetSizes(CrossoverParameters& r, int t, int P, int N) {
  r.NumberOfTreatments = t;
  r.NumberOfPeriods = P;
  r.NumberOfSubjects = N;
}

// t treatments, P periods, N subjects under the model, defaults otherwise.
inline CrossoverParameters Record(int t, int P, int N, int model) {
  CrossoverParameters r{};
  SetCrossoverDefaults(r);
  SetSizes(r, t, P, N);
  r.CarryoverModel = model;
  return r;
}

// The run of Williams3: additive, subjects and periods optimised, pairwise
// variances wanted, seed 12345.
inline CrossoverParameters Williams3Record() {
  CrossoverParameters r = Record(3, 3, 6, kAdditive);
  r.SubjectsOptimization = 1;
  r.PeriodsOptimization = 1;
  r.PairwiseVariancesWanted = 1;
  r.RandomSeed = 12345;
  return r;
}

// Factorial treatments: the factors' levels, in order.
inline void SetTreatmentFactors(CrossoverParameters& r, const std::vector<int>& levels) {
  r.FactorialTreatments = 1;
  r.NumberOfTreatmentFactors = static_cast<int>(levels.size());
  for (size_t f = 0; f < levels.size(); ++f) r.TreatmentFactorLevels[f] = levels[f];
}

// C of a design under a model, with its model, cell index, Q, B and E.
struct DesignInformation {
  CrossoverModel model;
  CellParameters index;
  OwnedRows<double> Q, B, C;
  OwnedRows<int> E;

  DesignInformation(int kind, int t, Design d, double proportion = 0.0, int placebos = 0, int correlation = 0) {
    EXPECT_TRUE(BuildCrossoverModel(kind, t, proportion, placebos, model));
    EXPECT_TRUE(IndexCellParameters(model, index));
    const int q = model.shape.parameters, N = d.p * d.n;
    Allocate(Q, N, N);
    Allocate(B, N, model.shape.cells);
    Allocate(C, q, q);
    Allocate(E, d.p, d.n);
    DiagonalSummaries R;
    EXPECT_TRUE(BuildResidualMatrix(d.p, d.n, 0.4, Q.rows(), correlation, R));
    EXPECT_TRUE(BuildInformationMatrix(model, index, t, d.p, d.n, d.rows(), E.rows(), Q.rows(), B.rows(), C.rows()));
  }
  double RowTimes(int a, const std::vector<double>& v) const {
    double sum = 0.0;
    for (size_t b = 0; b < v.size(); ++b) sum += C[a][b] * v[b];
    return sum;
  }
};

// A file holding text in a temporary place, removed with the object.
class TemporaryFile {
 public:
  explicit TemporaryFile(const char* text) {
    char name[] = "/tmp/orv_crossoverXXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    if (std::FILE* f = fdopen(fd, "w")) {
      std::fputs(text, f);
      std::fclose(f);
    }
  }
  ~TemporaryFile() { std::remove(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// CrossoverSettings.StartDesignFile names `path` while this lives.
class StartDesignFileName {
 public:
  explicit StartDesignFileName(const std::string& path) {
    std::snprintf(saved_, sizeof saved_, "%s", CrossoverSettings.StartDesignFile);
    std::snprintf(CrossoverSettings.StartDesignFile, sizeof saved_, "%s", path.c_str());
  }
  ~StartDesignFileName() { std::snprintf(CrossoverSettings.StartDesignFile, sizeof saved_, "%s", saved_); }
  StartDesignFileName(const StartDesignFileName&) = delete;
  StartDesignFileName& operator=(const StartDesignFileName&) = delete;

 private:
  char saved_[kCrossoverPathSize];
};

// The start-design file of a run: text in a temporary file that the settings name.
struct StartDesignFile {
  explicit StartDesignFile(const char* text) : file(text), name(file.path()) {}
  TemporaryFile file;
  StartDesignFileName name;
};

// The step clock of the run tests: one second passes every `perSecond`
// pumps, so the steps a run makes before its time limit never depend on the
// machine. stopAt and interruptAt post a Stop or an interrupt request at
// that pump.
class StepClock : public EventSource {
 public:
  StepClock(FakeClock& clock, long perSecond) : clock_(clock), perSecond_(perSecond) {}
  void BeginPump() override {
    if (++pumps % perSecond_ == 0) clock_.Advance(1);
    if (pumps == interruptAt) RequestInterrupt();
  }
  bool Next(RunEvent& event) override {
    if (pumps != stopAt) return false;
    stopAt = -1;
    event.kind = RunEventKind::Stop;
    return true;
  }
  void DropPending() override {}
  long pumps = 0;
  long stopAt = -1;
  long interruptAt = -1;

 private:
  FakeClock& clock_;
  long perSecond_;
};

}  // namespace crossovertest
}  // namespace orv
