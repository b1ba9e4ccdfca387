#pragma once
// Run window of the spatial stage of alpha designs (after the alpha stage,
// with Spatial set). It keeps the blocks of the alpha design and searches
// one permutation of the k plot positions per replicate, applied to all
// blocks of the replicate (blocks/alpha_spatial_search.h), starting from the
// generating array the alpha stage left in g_AlphaGeneratingArray. The best
// arrangement is developed into g_OutputDesign, its efficiency factor goes
// to EfficiencyFactors[1] and the bound to UpperBounds[1]. After the search
// the arrangement reached and the generating array are written to
// "debug.dat" in the working directory.
#include <string>

#include "blocks/alpha_spatial_search.h"
#include "frame/window/run_dialog.h"

class CRESALPHASPATIALBLOCKRunDialog : public CRunDialog {
 public:
  explicit CRESALPHASPATIALBLOCKRunDialog(void* parent = nullptr);

  // The search, then the title.
  void ShowTitle() override;
  void RunDesign() override;

 private:
  void GenerateDesign(orv::AlphaSpatialSearch& search);
  // The record of the start, the descent and the annealing from a usable start.
  void RunSearch(orv::AlphaSpatialSearch& search, double bound);
};

namespace orv {

// The file the stage leaves in the working directory.
constexpr char kArrangementFile[] = "debug.dat";

// Writes text to path through a temporary file in its folder (created
// exclusively) renamed onto it: a link named path is replaced, never
// followed, and no other file is opened for writing. False, with nothing
// written and no temporary file left, when it cannot be made.
bool WriteArrangementFile(const std::string& path, const std::string& text);

// The stage's descent and annealing options for N moves: whole passes whose
// largest and smallest gains count every evaluated move; annealing from 10 x
// the largest gain, P = 0.8, p = 1e-9, L trials a chain.
DescentOptions AlphaSpatialDescentOptions(int64_t N);
AnnealingOptions AlphaSpatialAnnealingOptions(const DescentResult& descent, int64_t N);

}  // namespace orv
