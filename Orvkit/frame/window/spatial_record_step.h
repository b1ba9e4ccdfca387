#pragma once
// What the spatial stages share around their search: the record-best step,
// the end of a stage whose start cannot be searched, the copies of a layout
// to and from g_OutputDesign, and the moves adapter of a search that
// proposes and commits its own moves.
#include <functional>
#include <utility>

#include "frame/search/interchange_search.h"
#include "frame/records/row_tables.h"
#include "frame/state/output_design.h"
#include "frame/search/search_tolerance.h"
#include "frame/window/run_window_services.h"

namespace orv {

// The record-best step of a spatial stage: an efficiency factor above the
// best so far by more than 1e-7 is stored with its layout and written to
// *slot; every value handed in becomes the annealing's reference.
class SpatialRecordStep {
 public:
  SpatialRecordStep(SearchWindow& window, double bound, double* slot,
                    std::function<double(double)> efficiencyOf, std::function<void()> store)
      : window_(window), bound_(bound), slot_(slot), efficiencyOf_(std::move(efficiencyOf)),
        store_(std::move(store)) {}

  bool operator()(double value) {
    const double efficiency = efficiencyOf_(value);
    if (efficiency > best_ + kSearchTolerance) {
      best_ = efficiency;
      RecordBestDesign(window_, efficiency, bound_, store_, [this, efficiency] { *slot_ = efficiency; });
    }
    return true;
  }

 private:
  SearchWindow& window_;
  double bound_;
  double* slot_;
  std::function<double(double)> efficiencyOf_;
  std::function<void()> store_;
  double best_ = 0.0;
};

// Whether stage 1 left the design a spatial stage rearranges: an output
// design of exactly replicates x rows x columns, and sizesFit (the stage's
// own conditions on its sizes). Otherwise the stage says what it needs and
// ends.
bool SpatialStartHeld(CRunDialog& dialog, bool sizesFit, int replicates, int rows, int columns,
                      const char* needs);

// Whether a spatial stage may search from its start (regular: its
// information matrix was built and inverted). Otherwise the stage ends: a
// failed allocation is reported as out of memory; a singular start says so
// and ends without a design, as the moves never change whether the
// information matrix is singular.
bool SpatialStartUsable(CRunDialog& dialog, bool regular, bool outOfMemory);

// The start of a search that builds its information matrix in
// bool Start(bool* outOfMemory), judged by SpatialStartUsable. The poll
// (the window's, WindowWorkPoll) is kept by the search for every rebuild
// of its inverse: a Stop, close or the time limit during the start's
// inverse ends the stage without a design, as the window was left.
template <typename Search>
bool SpatialSearchStarts(CRunDialog& dialog, Search& search, WorkPoll& poll) {
  search.SetWorkPoll(&poll);
  bool outOfMemory = false;
  const bool regular = search.Start(&outOfMemory);
  if (poll.Stopped()) return false;
  return SpatialStartUsable(dialog, regular, outOfMemory);
}

// The skeleton's moves of a spatial search that proposes, evaluates and
// commits its own moves (bool Propose(bool systematic, double* value),
// void Accept()); recordBest runs the stage's record-best step for a value
// and returns whether it was handed on. A stage adds its walk's reset (and
// Reject where a proposal changes the search).
template <typename Search, typename Record>
class SpatialSearchMoves : public InterchangeMoves {
 public:
  SpatialSearchMoves(Search& search, Record recordBest)
      : search_(search), recordBest_(recordBest) {}

  Proposal Propose(bool systematic, double* value) override {
    return search_.Propose(systematic, value) ? Proposal::kValid : Proposal::kInvalid;
  }
  bool Accept(double) override {
    search_.Accept();
    return true;
  }
  bool RecordBest(double value) override { return recordBest_(value); }

 protected:
  Search& search_;

 private:
  Record recordBest_;
};

// The search of a spatial stage from a usable start: the start recorded,
// then the descent and the annealing over the stage's moves (made from the
// record-best step), each only while the window runs short of the optimum.
template <typename Search, typename MakeMoves, typename AnnealingFor>
void RunSpatialSearch(CRunDialog& dialog, Search& search, double bound, double* slot,
                      std::function<double(double)> efficiencyOf, std::function<void()> store,
                      MakeMoves makeMoves, const DescentOptions& descent,
                      AnnealingFor annealingFor) {
  RunDialogSearchWindow window(dialog);
  SpatialRecordStep acceptBest(window, bound, slot, std::move(efficiencyOf), std::move(store));
  acceptBest(search.Value());
  if (dialog.m_bOptimumFound || !dialog.m_bRunning) return;
  auto moves = makeMoves(acceptBest);
  const DescentResult descended = RunInterchangeDescent(window, moves, descent, search.Value());
  if (!dialog.m_bRunning || dialog.m_bOptimumFound) return;
  RunInterchangeAnnealing(window, moves, annealingFor(descended), descended.value);
}

}  // namespace orv
