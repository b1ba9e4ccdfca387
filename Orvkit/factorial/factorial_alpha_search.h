#pragma once
// Moves of the factorial alpha search: one entry of the k x r' generating
// array changes (plain), or two entries of a row exchange their values
// (latinized, so that each row keeps its values evenly spread over the
// value groups); the difference counts follow the move and the Fourier
// evaluation scores it (factorial/factorial_alpha_design.h).
//
// The shared factorial loop (factorial/factorial_search.h) runs these moves
// in its apply, evaluate, undo form: ScoreMove carries the proposed move
// out and evaluates it, Undo takes back a move that is not accepted, and
// ApplyInterchange keeps an accepted one (moving the group counts of an
// exchange with a dummy replicate). The score is (v - 1) / eps with eps the
// arithmetic mean of the effects' efficiency factors.
//
// Typical use:
//
//   FactorialAlphaMoves moves(model, effects, requestedLevels);
//   moves.Start();                       // random array, counts
//   while (moves.StartStep(&eff) < 1e-7) ...;   // until connected
//   FactorialMoves loop(effects, r, nullptr, moves, recorder);
#include <cstdint>
#include <vector>

#include "factorial/factorial_alpha_design.h"
#include "factorial/factorial_search.h"

namespace orv {

class FactorialAlphaMoves : public FactorialClassMoves {
 public:
  // Draws a latinized exchange at most this often before the proposal
  // counts as refused (with s >= 2 an admissible one always exists).
  static constexpr int kLatinizedDrawLimit = 100000;

  FactorialAlphaMoves(const FactorialAlphaModel& model, const FactorialEffects& effects,
                      const std::vector<int>& requestedLevels);

  // A random start array and its difference counts.
  void Start();
  // One step of the start loop: a random move, kept, and the weighted
  // efficiency of the array after it (0 while it is not connected); eff
  // (effect order) gets its efficiency factors.
  double StartStep(double* eff);

  void InterchangeTreatments(bool systematic) override;
  bool EvaluateInterchange(double**, double**) override { return false; }
  bool ScoreMove(FactorialMoves&, double* s, double* eff) override { return CarryOutAndScore(s, eff); }
  double ScoreCurrent(FactorialMoves&, double* eff) override { return ScoreArray(eff); }
  // ScoreMove: carries the proposed move out and scores it; false when it
  // was refused (nothing carried out).
  bool CarryOutAndScore(double* s, double* eff);
  // ScoreCurrent: the score of the current array.
  double ScoreArray(double* eff);
  void Undo() override;
  void ApplyInterchange() override;
  // Coldest level: every counter 0; without latinization new := s - 1, so
  // the walk goes on at the next row with value 0.
  void ResetCounters() override;
  void StartDescentWalk() override;
  // g_OutputDesign := the developed design.
  void StoreDesign() override;

  // The proposed move: row p, replicates j1 and j2 (j1 for a plain move),
  // the values before and after at (p, j1).
  struct Move {
    int p = 0, j1 = 0, j2 = 0;
    int oldValue = 0, newValue = 0;
  };
  const Move& LastMove() const { return move_; }
  // The state, for tests.
  int** Array() { return A_.rows(); }
  int** Counts() { return D_.rows(); }
  int** GroupCounts() { return groups_.rows(); }
  const FactorialAlphaModel& Model() const { return model_; }
  // Evaluates the current counts into eff (effect order); false when not
  // connected (eff all 0).
  bool EvaluateCurrent(double* eff);

 private:
  void PlainMove(bool systematic);
  bool LatinizedMove(bool systematic);
  bool Admissible(const Move& m) const;
  // The difference counts after the proposed move.
  void CarryOut();
  // The subset efficiencies of work_ into eff, effect by effect.
  void ToEffectOrder(double* eff) const;

  const FactorialAlphaModel& model_;
  const FactorialEffects& effects_;
  std::vector<int> requestedLevels_;
  std::vector<int> effectSubset_;  // subset of each effect (requested order)
  OwnedRows<int> A_, D_, groups_;
  FactorialAlphaEvaluation work_;
  Move move_;
  bool refused_ = false;
};

// Possible interchanges of the search: every value of every array entry,
// N = r' k s.
int64_t FactorialAlphaMoveCount(const FactorialAlphaModel& model);

}  // namespace orv
