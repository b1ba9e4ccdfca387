#pragma once
// CXOverDialog: the crossover run window whose RunDesign is the search.
//
// RunDesign sets the model, the window texts and the swap mode, seeds the
// runtime generator, builds the start design (BuildStartDesign, or
// ReadStartDesign from CrossoverSettings.StartDesignFile when periods are
// fixed), repairs it by random swaps until it is connected, then runs a
// descent over the systematic walk of swaps and the seven-level annealing on
// the shared interchange skeleton (crossover_search.h), recording every
// better design that meets both balance bounds into g_OutputDesign[0],
// g_CrossoverResults and g_CrossoverVariances. The annealing has no end of
// its own: Stop, a close request, "No" to the difficulty question or the
// time limit (non-interactive runs) end it.
//
// The repair also stops at the time limit in a non-interactive run, and a
// start without any move (no two free cells with different treatments) is
// evaluated and recorded once, as a fully fixed design is.
//
//   CXOverDialog w;
//   w.m_CrossoverParameters = checked;   // CheckCrossoverParameters accepted it
//   w.m_RunOptions = options;  w.m_fTimeLimit = options.fTimeStage1;
//   w.DoModal();                         // w.m_bDesignFound
#include <memory>
#include <string>

#include "crossover/crossover_run_dialog.h"
#include "frame/numeric/work_poll.h"

namespace orv {
class CrossoverSearch;
}

class CXOverDialog : public CXRunDialog {
 public:
  explicit CXOverDialog(void* parent = nullptr);
  ~CXOverDialog() override;

  int OnInitDialog() override;
  void RunDesign() override;

  // The search state of the last run (kept after RunDesign for inspection).
  const orv::CrossoverSearch* Search() const { return search_.get(); }
  // T0 of the last annealing (10 times the descent's largest gain).
  double AnnealingStartTemperature() const { return annealingT0_; }
  // Whether the last run searched from a connected start but recorded no
  // design: none met the subject and period balance bounds in its time.
  bool BalanceUnmet() const { return searched_ && !m_bDesignFound; }
  // Why the last run had no start design: the start-design file of the
  // fixed periods could not be opened or read whole (empty when it had one).
  const std::string& StartDesignFailure() const { return startFailure_; }

 private:
  friend class CrossoverSearchWindow;
  struct Phase;
  void ShowModel();
  bool BuildStart(orv::CrossoverSearch& s);
  bool RepairStart(orv::CrossoverSearch& s, bool movable, orv::WorkPoll& poll);
  void CrossoverDescent(orv::CrossoverSearch& s, int64_t pairs, double* maxGain, double* minGain);
  void CrossoverAnnealing(orv::CrossoverSearch& s, double T0, double dmin, int trials, int64_t pairs);
  // Records the current design when it meets both balance bounds.
  void AcceptBestDesign(orv::CrossoverSearch& s);
  // The difficulty question after more than DifficultyDelaySeconds since
  // m_nQuestionClock, once per phase (*asked); withoutDesignOnly: only
  // while no design is recorded.
  void AskToContinue(const char* text, bool* asked, bool withoutDesignOnly);

  std::unique_ptr<orv::CrossoverSearch> search_;
  double bestValue_ = 0.0;
  double annealingT0_ = 0.0;
  bool questionAsked_ = false;
  bool annealing_ = false;
  bool searched_ = false;
  std::string startFailure_;
};
