// The optimiser: one request from command line to response.
//
// The request values and the layout derived from them are plain members, read
// by the two searches: "JG" (random starts, each improved by a coordinate
// exchange that maximises det(D'V^-1D)) and "TG" (stratum by stratum, by the D
// or A criterion of the centred inverse information).
#pragma once

#include "matrix.h"
#include "model.h"
#include "plot_structure.h"
#include "random_source.h"

#include <boost/multi_array.hpp>

#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qel {

// Caps on a request, so that no request runs away with memory or time.
constexpr int kMaxPlots = 4000;            // "numplots"
constexpr int kMaxFactors = 100;           // entries of "levels"
constexpr int kMaxModelTerms = 1000;       // rows of "modelmatrix"
constexpr int kMaxRandomStarts = 1000;     // "randomstarts"
constexpr int kMaxExchanges = 1000000;     // "exchanges"

class tarnix {
 public:
  tarnix();  // standard streams
  tarnix(std::istream& in, std::ostream& out, std::ostream& err);
  virtual ~tarnix() = default;

  // The whole request; the outcome is in ExitStatus(), the output files,
  // standard error and, for a failed request, standard output.
  void Run(int argc, const char* const* argv);
  int ExitStatus() const { return exitStatus; }

  // Request keys and their defaults.
  int runMode = 'p';
  double min = -1.0;
  double max = 1.0;
  std::vector<int> strata;
  std::vector<int> plotsize;
  int numplots = 0;
  std::vector<int> levels;
  double sigmasqerror = 0.0;
  double sigmasqblock = 0.0;
  int blockCount = 0;
  int plotsPerBlock = 0;
  boost::multi_array<int, 2> modelmatrix;
  int exchanges = 0;
  int wholePlotFactors = 0;
  Matrix inverseCovarianceCache;
  int factorCount = 0;
  std::vector<int> unitsPerStratum;
  Terms modelTerms;
  Matrix bestDesign;
  std::string criterion = "a";
  int swapRounds = 100;
  int seed = 0;  // read and kept; the generator always starts from its fixed seed
  Generator generator{kGeneratorSeed};
  std::string requestText;
  std::stringstream responseStream;
  int exitStatus = 2;

  int randomStarts = 1;
  std::string algorithm;
  std::optional<std::string> designOutputPath;
  std::optional<std::string> jsonFilePath;

  // The dense n x n V^-1 and stratum projectors of the plain algebra in
  // place of the plot structure, with every comparison exact: the reference
  // the structured searches are tested against.
  bool denseReference = false;

  // Layout and model.
  void DeriveLayout();
  Matrix InformationMatrix(const Matrix& x);  // X'V^-1X, V^-1 cached on first use
  double DValue(const Matrix& design);        // det(D'V^-1D)
  const InverseCovarianceBlocks& CovarianceBlocks();  // V^-1 by blocks, cached on first use
  // (A'PA)^-1 of the listed columns of X (sorted in place), P the centring
  // within consecutive units of unitSize rows (all rows: I - J/n).
  Matrix CentredInverseOfColumns(const Matrix& x, int unitSize, std::vector<int>& columns) const;
  double RandomLevel(int levelCount, double lo, double hi);

  // JG search.
  Matrix RandomDesignJG();
  Matrix CoordinateExchangeJG(const Matrix& design);
  void SearchJG(int starts);

  // TG search.
  void SearchTG(int randomStartsUnused);
  Matrix StratumWeights(int s) const;
  Terms StratumTerms(int s) const;
  Matrix StratumIncidence(int s, int t) const;
  double CriterionValue(const Matrix& x, int unitSize, std::vector<int> columns, const Matrix& weights,
                        const std::string& name) const;
  // Draws a row, a column from firstColumn on and a level for it.
  struct Cell {
    int row = 0;
    int column = 0;
    double value = 0.0;
  };
  Cell RandomCell(const Matrix& design, int firstColumn);
  void RandomCoordinate(const Matrix& design, int firstColumn);  // sets a RandomCell
  struct Exchanged {
    Matrix design;
    double value = 0.0;
  };
  Exchanged ExchangeFirstStratum(const Matrix& design, const Terms& terms, const Matrix& weights);
  Exchanged ExchangeStratum(const Matrix& design, int unitSize, const Terms& terms, const Matrix& weights,
                            int firstFactor);
  void SwapHigherStrata(int s, int firstFactor, const Terms& terms, Matrix& unitDesign);

  // Request reading and checks (throw qel::exception).
  void ReadRequest(const std::string& text);  // keys in their fixed order
  void ValidateRequest() const;

 private:
  double StratumValue(const Matrix& design, int unitSize, const Terms& terms, const Matrix& weights,
                      int firstFactor, const std::string& name) const;
  Exchanged ExchangeFrom(const Matrix& design, int unitSize, const Terms& terms, const Matrix& weights,
                         int firstFactor);

  std::optional<InverseCovarianceBlocks> covarianceBlocks_;
  void ProcessRequest();
  void WriteOutputFiles();
  void ShowFailure();

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
};

// Runs one request as the program does, on the given streams; returns the
// exit status.
int RunTarnwick(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err);

// Criterion comparisons where a value that is not a number (a singular
// information matrix) is the worst value.
bool IsLarger(double candidate, double current);   // maximisation
double WorstIfNotFinite(double value);             // minimisation: +inf

}  // namespace qel
