#pragma once
// The search loop the factorial windows share: the interchange search's
// descent and annealing (frame/search/interchange_search.h) over a factorial
// class's moves, scored by the weighted efficiency of the factorial effects
// (factorial/factorial_effects.h), and the record of every new best design.
//
// A class supplies its moves through `FactorialClassMoves`: propose the next
// move, its candidate inverse (the inverse of the augmented information
// matrix after the move, left in the loop's candidate table) and carrying it
// out. The loop keeps the current inverse M, scores every candidate,
// copies the candidate into M for an accepted move, and records the design
// through `FactorialRecorder` (AcceptBestDesign).
//
// Class differences are options, not copies of the loop:
//   - a class whose evaluation carries the move out first (the alpha class)
//     overrides ScoreMove, ScoreCurrent and Undo, and keeps no inverse (M
//     null: the loop allocates no candidate);
//   - a class with group criteria adds them in GroupTerms and refuses
//     records in OffersRecord while they are off their bound;
//   - the annealing's level-end cap and end probability are fields of
//     FactorialSearchOptions.
//
// Typical use in a class's GenerateDesign:
//
//   FactorialMoves moves(effects, r, ops, recorder);   // M already inverted
//   double s0 = moves.ScoreCurrent();
//   RunFactorialSearch(window, moves, options, s0);
#include <cstdint>
#include <functional>
#include <vector>

#include "factorial/factorial_effects.h"
#include "frame/search/interchange_search.h"
#include "frame/numeric/rank_two_update_services.h"
#include "frame/records/row_tables.h"
#include "frame/state/output_design.h"
#include "frame/search/search_values.h"

class CRunDialog;

namespace orv {

class FactorialMoves;

// The operations of one factorial class, over the loop's inverse tables.
class FactorialClassMoves {
 public:
  virtual ~FactorialClassMoves() = default;
  // InterchangeTreatments: the next move of the fixed order (systematic) or
  // a random one.
  virtual void InterchangeTreatments(bool systematic) = 0;
  // EvaluateInterchange: the inverse after the proposed move into Mc; false
  // when the move is refused (Mc is then not written). Neither the layout
  // nor M changes.
  virtual bool EvaluateInterchange(double** M, double** Mc) = 0;
  // ApplyInterchange: carries the evaluated move out in the layout and the
  // class's count tables.
  virtual void ApplyInterchange() = 0;
  // The coldest level's reset of the move counters (ResetSearchCounters).
  virtual void ResetCounters() = 0;
  // The counters the descent's walk starts from.
  virtual void StartDescentWalk() = 0;
  // Copies the layout into g_OutputDesign.
  virtual void StoreDesign() = 0;

  // Criteria the class adds to the score of the proposed move (0: none).
  virtual double GroupTerms() { return 0.0; }
  // Whether an accepted design may be recorded (group totals at their bound).
  virtual bool OffersRecord() const { return true; }
  // Scores the proposed move: false when refused, else *s and eff. The
  // default evaluates the candidate inverse and scores it; a class that
  // evaluates by other means overrides it (and Undo).
  virtual bool ScoreMove(FactorialMoves& loop, double* s, double* eff);
  // Scores the current design into eff (the start design); the default
  // scores the loop's inverse.
  virtual double ScoreCurrent(FactorialMoves& loop, double* eff);
  // A proposed move that is not accepted (for classes that carried it out
  // in ScoreMove).
  virtual void Undo() {}
};

// The classes that build C + J of their layout and invert it before the
// search: a start that is not connected is made so by random moves.
class ConnectableFactorialMoves : public FactorialClassMoves {
 public:
  // C + J of the current layout into C (v x v), the class's incidences
  // rebuilt.
  virtual void BuildInformation(double** C) = 0;
  // A random move carried out without evaluation; false when none could
  // be drawn.
  virtual bool RandomInterchange() = 0;
};

// The candidate inverse of an exchange of two plots: the information
// matrix changes by -a[0] u0 u0' - a[1] u1 u1' (u0, u1 the columns of U as
// InterchangeVector leaves them, count of them formed, both zero outside the
// treatments in support). Mc := the inverse after the change by the
// rank-two (or rank-one) update of M; false when no vector was formed or
// the update is refused as (nearly) singular, an exchange that would
// disconnect the design.
class CandidateInverse {
 public:
  bool Evaluate(int v, double** M, const double a[2], double** U, int count,
                const std::vector<int>& support, double** Mc);

 private:
  ChangeVector w_[2];
  RankTwoUpdate update_;
};

// AcceptBestDesign: shows the bound and the progress line of a new best
// design, then, while the window runs, stores it with its effect results,
// and reports "Optimum" for a stored design at the bound.
class FactorialRecorder {
 public:
  FactorialRecorder(CRunDialog& dialog, SearchWindow& window, const FactorialEffects& effects)
      : dialog_(dialog), window_(window), effects_(effects) {}
  // Records the design of score s with efficiency factors eff; store copies
  // its layout.
  void Record(double s, const double* eff, const std::function<void()>& store);
  // The scores recorded, in order.
  const std::vector<double>& Recorded() const { return recorded_; }

 private:
  CRunDialog& dialog_;
  SearchWindow& window_;
  const FactorialEffects& effects_;
  std::vector<double> recorded_;
};

// The InterchangeMoves of a factorial class: M the inverse the class keeps
// current (v x v; null for a class that scores without one), r the
// replication of the efficiency factors.
class FactorialMoves : public InterchangeMoves {
 public:
  FactorialMoves(FactorialEffects& effects, int r, double** M, FactorialClassMoves& ops,
                 FactorialRecorder& recorder);

  // Scores the current design (the start design) and keeps its effects.
  // The class's group terms are added when given (the start's criteria).
  double ScoreCurrent(double groupTerms = 0.0);
  // Records the current design (the start design, against no best yet) when
  // the class offers it.
  void RecordCurrent();
  // The score of the last recorded design, kNoLevelRecord before any.
  double LastRecorded() const;

  Proposal Propose(bool systematic, double* value) override;
  bool Accept(double value) override;
  void Reject() override { ops_.Undo(); }
  bool RecordBest(double value) override;
  void ResetCounters() override { ops_.ResetCounters(); }
  void StartDescentWalk() { ops_.StartDescentWalk(); }

  // The score of the design the search stands on.
  double CurrentScore() const { return currentScore_; }
  FactorialEffects& Effects() { return effects_; }
  int Replication() const { return r_; }
  double** Inverse() { return M_; }
  double** Candidate() { return candidate_.rows(); }
  const std::vector<double>& CurrentEfficiencies() const { return current_; }

 private:
  FactorialEffects& effects_;
  int r_;
  double** M_;
  FactorialClassMoves& ops_;
  FactorialRecorder& recorder_;
  OwnedRows<double> candidate_;
  std::vector<double> proposed_;
  std::vector<double> current_;
  double currentScore_ = 0.0;
};

// What differs between the classes' descent and annealing.
struct FactorialSearchOptions {
  SearchKind kind = SearchKind::kFactorial;
  int64_t moves = 0;     // N, the possible interchanges
  int levelEndCap = 500; // a level may end at trial min(n - 1, cap)
  double p = 1e-7;       // end probability of the annealing schedule
  // Trials per chain from ln(0.2) / ln((N - 1) / N) (else 1 - 1 / N).
  bool ratioTrialCount = false;
};

DescentOptions FactorialDescentOptions(const FactorialSearchOptions& options);
// lastRecorded: the annealing's record starts there (the score of the last
// recorded design, kNoLevelRecord when none was), not at the descent's end,
// which a class with group criteria may not have recorded.
AnnealingOptions FactorialAnnealingOptions(const FactorialSearchOptions& options,
                                           const DescentResult& descent,
                                           double lastRecorded = kNoLevelRecord);

// Steps 8 and 9 of every factorial GenerateDesign: records the start design
// (score s0, already current in moves) when the class offers it, then,
// unless it is optimal, the descent and, while the window runs, the
// annealing.
void RunFactorialSearch(SearchWindow& window, FactorialMoves& moves,
                        const FactorialSearchOptions& options, double s0);

}  // namespace orv
