/*
 * Searches for a table of 0, 1 and 2 whose row sums all equal r by exchanging entries within
 * columns, then turns it into a generating array of random shifts. PrepStartDesign runs the chain:
 * fixed starting columns, descent, annealing if the window still runs, the split into halves, the
 * draw of shifts. The move object works on the caller's table in place: a proposal already
 * exchanges the entries, Accept only brings the row sums and the imbalance up to date, and Reject
 * puts the entries back.
 */
#include "blocks/prep_allocation.h"

#include "frame/search/search_values.h"
#include "platform/runtime_random.h"

namespace orv {

// The twos fill the rows left over, k - g0 - g1 of them: k = 6, g0 = 1, g1 = 4 gives 0, 1, 1, 1,
// 1, 2 in every column.
void InitialStatusColumns(int k, int L, int br, int g1, int g0, IntRows* status) {
  status->assign(static_cast<size_t>(k), std::vector<int>(static_cast<size_t>(L), 0));
  (void)br;
  for (int g = 0; g < k; ++g) {
    const int value = g < g0 ? 0 : (g < g0 + g1 ? 1 : 2);
    for (int l = 0; l < L; ++l) (*status)[g][l] = value;
  }
}

int64_t AllocationImbalance(int k, int L, int r, const IntRows& status) {
  int64_t total = 0;
  for (int g = 0; g < k; ++g) {
    int64_t sum = -r;
    for (int l = 0; l < L; ++l) sum += status[g][l];
    total += sum * sum;
  }
  return total;
}

bool SwapWithinColumn(bool systematic, int k, int L, IntRows* status, ColumnExchange* move) {
  IntRows& s = *status;
  bool twoValues = false;
  for (int l = 0; l < L && !twoValues; ++l)
    for (int g = 1; g < k && !twoValues; ++g) twoValues = s[g][l] != s[0][l];
  // Without this test the loop below would never end, as it repeats until it meets two different
  // entries.
  if (!twoValues) return false;

  do {
    if (systematic) {
      // Steps before it tests: from all zeros with L = 2 it passes over (1, 0, 0), an entry
      // against itself, and next tries (0, 1, 0).
      if (++move->column >= L) {
        move->column = 0;
        if (++move->row1 >= k) {
          move->row1 = 0;
          if (++move->row2 >= k) *move = ColumnExchange{};
        }
      }
    } else {
      move->column = Rand() % L;
      move->row1 = Rand() % k;
      move->row2 = Rand() % k;
    }
  } while (s[move->row1][move->column] == s[move->row2][move->column]);
  move->old1 = s[move->row1][move->column];
  move->old2 = s[move->row2][move->column];
  s[move->row1][move->column] = move->old2;
  s[move->row2][move->column] = move->old1;
  return true;
}

void UndoColumnExchange(const ColumnExchange& move, IntRows* status) {
  (*status)[move.row1][move.column] = move.old1;
  (*status)[move.row2][move.column] = move.old2;
}

int64_t AllocationExchangeCount(int k, int L) {
  // k (k - 1) is even, so the halving is exact; the cast comes first so that the product is formed
  // in 64 bits. k = 4, L = 2 gives 3 x 2 x 4 / 2 = 12.
  return static_cast<int64_t>(k - 1) * L * k / 2;
}

void MapReplicationStatus(int k, int L, const IntRows& status, IntRows* half) {
  half->assign(static_cast<size_t>(k), std::vector<int>(static_cast<size_t>(2 * L), 0));
  for (int l = 0; l < L; ++l) {
    // Starts anew in each location, so with an odd g1 the extra group falls to the first half.
    bool first = true;
    for (int g = 0; g < k; ++g) {
      int* h = &(*half)[g][2 * l];
      switch (status[g][l]) {
        case 2:
          h[0] = h[1] = 1;
          break;
        case 1:
          h[first ? 0 : 1] = 1;
          first = !first;
          break;
        default:
          break;
      }
    }
  }
}

AllocationMoves::AllocationMoves(SearchWindow& window, const PrepSizes& sizes, IntRows* status,
                                 AllocationQuestion* question)
    : window_(window), question_(question), k_(sizes.k), L_(sizes.L), r_(sizes.r),
      status_(status), rowSums_(static_cast<size_t>(sizes.k), 0) {
  for (int g = 0; g < k_; ++g)
    for (int l = 0; l < L_; ++l) rowSums_[g] += (*status_)[g][l];
  imbalance_ = AllocationImbalance(k_, L_, r_, *status_);
}

// (s - r)^2 of the two rows after the exchange, less before.
int64_t AllocationMoves::ImbalanceAfter(const ColumnExchange& m) const {
  // The row sums are still those before the exchange, although the table already shows it. With r
  // = 3, sums 2 and 4 and their entries 1 and 2 exchanged, the deviations go from -1 and 1 to 0
  // and 0, and the imbalance drops by 2.
  const int64_t before1 = rowSums_[m.row1] - r_, before2 = rowSums_[m.row2] - r_;
  const int64_t after1 = before1 - m.old1 + m.old2, after2 = before2 - m.old2 + m.old1;
  return imbalance_ + after1 * after1 + after2 * after2 - before1 * before1 - before2 * before2;
}

Proposal AllocationMoves::Propose(bool systematic, double* value) {
  if (!SwapWithinColumn(systematic, k_, L_, status_, &move_)) return Proposal::kExhausted;
  *value = static_cast<double>(ImbalanceAfter(move_));
  return Proposal::kValid;
}

bool AllocationMoves::Accept(double) {
  // Must come before the row sums change, since it reads them as the state before the move.
  imbalance_ = ImbalanceAfter(move_);
  rowSums_[move_.row1] += move_.old2 - move_.old1;
  rowSums_[move_.row2] += move_.old1 - move_.old2;
  return true;
}

void AllocationMoves::Reject() { UndoColumnExchange(move_, status_); }

bool AllocationMoves::RecordBest(double value) {
  if (value == 0.0) window_.StopAtOptimum();
  return true;
}

int64_t PrepInitialAllocation(AllocationWindow& window, const PrepSizes& s,
                              AllocationQuestion* question, IntRows* status) {
  InitialStatusColumns(s.k, s.L, s.br, s.g1, s.g0, status);
  AllocationMoves moves(window, s, status, question);
  // Balanced from the start, or a column of one value: nothing to search.
  ColumnExchange probe;
  // A balanced table skips the probe and a failed probe changes nothing, so only the path below
  // has an exchange to undo. The systematic form draws no random number.
  if (moves.Imbalance() == 0.0 || !SwapWithinColumn(true, s.k, s.L, status, &probe)) {
    return static_cast<int64_t>(moves.Imbalance());
  }
  UndoColumnExchange(probe, status);

  const int64_t Nm = AllocationExchangeCount(s.k, s.L);
  DescentOptions descent = DescentOptionsFor(SearchKind::kPreSearch, Nm);
  descent.statusOnStop = false;
  const DescentResult descended = RunInterchangeDescent(window, moves, descent, moves.Imbalance());
  if (!window.Running()) return static_cast<int64_t>(moves.Imbalance());

  // T0 is the largest descent gain itself; the chain length takes the ratio
  // form ln(0.2) / ln((Nm - 1) / Nm).
  AnnealingOptions annealing = AnnealingOptionsFor(SearchKind::kPreSearch, descended, Nm);
  annealing.trials = AnnealingTrialCount(ValuesOf(SearchKind::kPreSearch).P, Nm,
                                         ValuesOf(SearchKind::kPreSearch).trialCap, true);
  annealing.idleAfterOptimum = false;
  if (question) question->Start();
  RunInterchangeAnnealing(window, moves, annealing, descended.value);
  // No copy of a best table is kept, so this is the imbalance of the table as the search left it.
  return static_cast<int64_t>(moves.Imbalance());
}

void DrawShifts(const PrepSizes& s, const IntRows& half, IntRows* array) {
  const int rows = s.ArrayRows(), columns = s.ArrayColumns();
  array->assign(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(columns), -1));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const bool present = s.dual ? half[j][i] != 0 : half[i][j] != 0;
      // Absent cells keep the -1 and use up no draw.
      if (present) (*array)[i][j] = Rand() % s.b;
    }
  }
}

bool PrepStartDesign(AllocationWindow& window, const PrepSizes& s, AllocationQuestion* question,
                     IntRows* array) {
  IntRows status, half;
  const int64_t imbalance = PrepInitialAllocation(window, s, question, &status);
  MapReplicationStatus(s.k, s.L, status, &half);
  DrawShifts(s, half, array);
  return imbalance == 0;
}

}  // namespace orv
