#pragma once
// The five factorial run windows. Each searches one kind of factorial
// design; the driver runs it alone or as the first or second stage of a
// two-stage request. They share one RunDesign (parameters of the stage,
// titles, concurrence classes, the layout and, in a second stage, its start
// from g_OutputDesign); each class adds only its GenerateDesign, which runs
// the shared loop of factorial/factorial_search.h over its moves.
//
//   class                        design                       layout
//   CNONRESFACTBLOCKRunDialog    non-resolvable block         1 x k x c
//   CNONRESFACTROWCOLRunDialog   non-resolvable row-column    1 x k x c
//   CRESFACTBLOCKRunDialog       resolvable block             reps x k x c
//   CRESFACTROWCOLRunDialog      resolvable row-column        reps x k x c
//   CRESALPHAFACTBLOCKRunDialog  resolvable alpha             none (own arrays)
#include <cstdint>
#include <vector>

#include "frame/window/run_dialog.h"

namespace orv {
class FactorialEffects;
struct FactorialShape;
class ConnectableFactorialMoves;
class FactorialClassMoves;
struct FactorialSearchOptions;
}  // namespace orv

// What distinguishes the five windows in the shared steps.
struct FactorialWindowKind {
  // Kinds of the "<kind> design [...]" titles (CRunDialog::SetDesignTitle).
  const char* searchTitle;  // shown during the search
  const char* finalTitle;   // set once the search has returned
  bool block;               // a block class (else row-column)
  bool resolvable;          // searched in Replicates replicates
  bool ownArrays;           // keeps its own arrays: RunDesign allocates no layout
};

class CFactorialRunDialog : public CRunDialog {
 public:
  CFactorialRunDialog(const FactorialWindowKind& kind, void* parent);

  // The search, then the final title.
  void ShowTitle() override;
  void RunDesign() override;

  // The scores of the designs recorded by the last search, in order.
  std::vector<double> m_RecordedScores;

 protected:
  // The search of the class on the layout [replicate][row][column]
  // (null for a class with its own arrays); stageTwo: the layout holds the
  // first stage's design.
  virtual void GenerateDesign(int*** layout, bool stageTwo) = 0;
  // Replicates of the layout: 1 for the non-resolvable classes.
  int LayoutReplicates() const;

  // The effect set-up of the stage's shape, the projectors behind
  // m_pEffectProjectors; false (the window reported out of memory) when
  // they do not fit.
  bool SetUpEffects(orv::FactorialEffects& effects, const orv::FactorialShape& shape);
  // The non-resolvable classes after their start layout: the inverse of
  // C + J, made regular by random moves when the start is not connected,
  // then the start record, the descent and the annealing over N possible
  // interchanges. askToContinue: the block class's "Continue? " question
  // every 20 seconds while no connected design turns up.
  void SearchNonResolvable(orv::ConnectableFactorialMoves& moves,
                           orv::FactorialEffects& effects, int64_t N, bool askToContinue);
  // The inverse of C + J of the class's start layout into M (v x v), the
  // start made connected by random moves when it is not (askToContinue as
  // above). False when the stage ended instead: Stop, a close, the time
  // limit, No, or memory.
  bool InvertConnectedStart(orv::ConnectableFactorialMoves& moves, int v, double** M,
                            bool askToContinue);
  // The start record, the descent and the annealing over the class's moves
  // from the inverse M of its layout; groupTerms: the class's group
  // criteria of the start, weighted.
  void SearchFactorial(orv::FactorialClassMoves& moves, orv::FactorialEffects& effects,
                       double** M, const orv::FactorialSearchOptions& options,
                       double groupTerms);
  // Where the window holds the effect projectors during the search
  // (m_pEffectProjectors; null afterwards).
  virtual void HoldProjectors(double*** projectors) { m_pEffectProjectors = projectors; }

  const FactorialWindowKind& m_Kind;

 private:
  void SetTitle(const char* kind, int replicates);
};

class CNONRESFACTBLOCKRunDialog : public CFactorialRunDialog {
 public:
  explicit CNONRESFACTBLOCKRunDialog(void* parent = nullptr);

 protected:
  void GenerateDesign(int*** layout, bool stageTwo) override;
};

class CNONRESFACTROWCOLRunDialog : public CFactorialRunDialog {
 public:
  explicit CNONRESFACTROWCOLRunDialog(void* parent = nullptr);

 protected:
  void GenerateDesign(int*** layout, bool stageTwo) override;
};

// The resolvable block search with contiguous column groups
// (factorial/resolvable_factorial_block.h).
class CRESFACTBLOCKRunDialog : public CFactorialRunDialog {
 public:
  explicit CRESFACTBLOCKRunDialog(void* parent = nullptr);

 protected:
  void GenerateDesign(int*** layout, bool stageTwo) override;
};

// The resolvable row-column search with contiguous column and row groups
// (factorial/resolvable_factorial_rowcol.h); its effect projectors are held
// in m_pFactorialProjectors.
class CRESFACTROWCOLRunDialog : public CFactorialRunDialog {
 public:
  explicit CRESFACTROWCOLRunDialog(void* parent = nullptr);

  double*** m_pFactorialProjectors = nullptr;

 protected:
  void GenerateDesign(int*** layout, bool stageTwo) override;
  void HoldProjectors(double*** projectors) override { m_pFactorialProjectors = projectors; }
};

// The factorial alpha search (factorial/factorial_alpha_search.h): its own
// generating array, no layout from RunDesign.
class CRESALPHAFACTBLOCKRunDialog : public CFactorialRunDialog {
 public:
  explicit CRESALPHAFACTBLOCKRunDialog(void* parent = nullptr);

 protected:
  void GenerateDesign(int*** layout, bool stageTwo) override;
};
