#pragma once
// Start allocation of partially replicated designs: which treatment groups
// are absent from each location, present in one half of it, or in both.
//
// The status table has k rows (groups) and L columns (locations), entries 0,
// 1 or 2. Every column holds g0 zeros, g1 ones and br twos, and stays so: the
// only change is an exchange of two entries of one column. The allocation is
// balanced when every group reaches the replication r over the locations;
// the pre-search minimises
//   AllocationImbalance = sum over groups g of (sum_l status[g][l] - r)^2
// by a descent and an annealing over those exchanges (the shared interchange
// skeleton, on the integer imbalance). The balanced table is then split into
// half-locations and every present cell gets a random shift.
//
// Typical use in a start attempt:
//
//   AllocationWindow window(dialogWindow, [&] { return closeRequested; });
//   bool balanced = PrepStartDesign(window, sizes, &question, &array);
#include <cstdint>
#include <functional>

#include "blocks/cyclic_design.h"
#include "blocks/prep_design.h"
#include "frame/search/interchange_search.h"

namespace orv {

// Every column: g0 zeros, then g1 ones, then br twos, from the first row.
void InitialStatusColumns(int k, int L, int br, int g1, int g0, IntRows* status);

int64_t AllocationImbalance(int k, int L, int r, const IntRows& status);

// One exchange of two entries of a column.
struct ColumnExchange {
  int column = 0;
  int row1 = 0;
  int row2 = 0;
  int old1 = 0;
  int old2 = 0;
};

// Proposes and performs an exchange of two different entries of one column.
// Random: column = Rand() % L, row1 = Rand() % k, row2 = Rand() % k, in that
// order. Systematic: advances (column, row1, row2) from *move like an
// odometer, column fastest; past the last row2 all three return to 0. Either
// repeats until the two entries differ. Returns false (nothing changed) when
// no column holds two different values.
bool SwapWithinColumn(bool systematic, int k, int L, IntRows* status, ColumnExchange* move);
void UndoColumnExchange(const ColumnExchange& move, IntRows* status);

// Nm = (k - 1) L k / 2, the distinct exchanges within the locations.
int64_t AllocationExchangeCount(int k, int L);

// The half table (k rows, 2L columns of 0/1) of a status table: per
// location, in row order, status 0 -> (0, 0), 2 -> (1, 1), and status 1
// alternately (1, 0) and (0, 1), starting with (1, 0). The first half of a
// location then holds br + ceil(g1/2) groups, the second br + floor(g1/2).
void MapReplicationStatus(int k, int L, const IntRows& status, IntRows* half);

// The pre-search's view of the run window: it runs until the allocation is
// balanced (its optimum) or the run was closed. A Stop or the time limit
// only stops the outer window: the start attempts go on until a usable
// start design is found. Pumping, the time test and the level guard go to
// the outer window.
class AllocationWindow : public SearchWindow {
 public:
  AllocationWindow(SearchWindow& outer, std::function<bool()> closed)
      : outer_(outer), closed_(std::move(closed)) {}

  bool Running() const override { return !balanced_ && !closed_(); }
  bool OptimumFound() const override { return balanced_; }
  void PumpMessages() override { outer_.PumpMessages(); }
  void TestTimeLimit() override {
    if (outer_.Running()) outer_.TestTimeLimit();
  }
  void SetStatus(const char*) override {}
  void ShowProgressLine(double, double) override {}
  void MarkDesignFound() override {}
  void StopAtOptimum() override { balanced_ = true; }
  void AnnealingLevelExceeded() override { outer_.AnnealingLevelExceeded(); }

  bool Balanced() const { return balanced_; }

 private:
  SearchWindow& outer_;
  std::function<bool()> closed_;
  bool balanced_ = false;
};

// The window's "go on?" question of the allocation annealing: Start when the
// annealing begins (its clock starts), Ask after every chain.
class AllocationQuestion {
 public:
  virtual ~AllocationQuestion() = default;
  virtual void Start() {}
  virtual void Ask() {}
};

// The exchanges as the interchange skeleton drives them; the value is the
// imbalance, kept current from the two changed row sums. A record at
// imbalance 0 is the window's optimum.
class AllocationMoves : public InterchangeMoves {
 public:
  AllocationMoves(SearchWindow& window, const PrepSizes& sizes, IntRows* status,
                  AllocationQuestion* question = nullptr);

  Proposal Propose(bool systematic, double* value) override;
  bool Accept(double value) override;
  void Reject() override;
  bool RecordBest(double value) override;
  void ResetCounters() override { move_ = ColumnExchange{}; }
  void AfterChain() override {
    if (question_ && window_.Running()) question_->Ask();
  }

  double Imbalance() const { return static_cast<double>(imbalance_); }
  const ColumnExchange& LastMove() const { return move_; }

 private:
  int64_t ImbalanceAfter(const ColumnExchange& move) const;

  SearchWindow& window_;
  AllocationQuestion* question_;
  int k_, L_, r_;
  IntRows* status_;
  std::vector<int64_t> rowSums_;
  int64_t imbalance_ = 0;
  ColumnExchange move_;
};

// Descent and annealing on the status table (filled here by
// InitialStatusColumns). Returns the imbalance reached: 0 when balanced.
int64_t PrepInitialAllocation(AllocationWindow& window, const PrepSizes& sizes,
                              AllocationQuestion* question, IntRows* status);

// Gives every present cell of the half table the shift Rand() % b and every
// other cell -1, in the generating array's row order (primal k x 2L: group by
// group; dual 2L x k: half-location by half-location).
void DrawShifts(const PrepSizes& sizes, const IntRows& half, IntRows* array);

// One start attempt: the allocation, its half table and the shifts (drawn
// even when the allocation did not balance). Returns true when balanced.
bool PrepStartDesign(AllocationWindow& window, const PrepSizes& sizes,
                     AllocationQuestion* question, IntRows* array);

}  // namespace orv
