#include "blocks/alpha_spatial_run_dialog.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/alpha_run_dialog.h"
#include "blocks/resolvable_run_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "blocks/spatial_run_test_support.h"
#include "frame/numeric/spatial_test_support.h"
#include "platform/runtime_random.h"
#include "test_support/test_files.h"

namespace orv {
namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// The names in a folder other than "." and "..".
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh working directory for the duration of a test.
class WorkingFolder {
 public:
  WorkingFolder() : old_(getcwd(nullptr, 0)) { EXPECT_EQ(chdir(folder_.path().c_str()), 0); }
  ~WorkingFolder() {
    EXPECT_EQ(chdir(old_), 0);
    std::free(old_);
  }
  const std::string& Path() const { return folder_.path(); }

 private:
  testfiles::TempDir folder_{"orv_spatial_alpha"};
  char* old_;
};

// The spatial alpha stage after an alpha design: a random generating array
// (seed 1) in g_AlphaGeneratingArray and its development in g_OutputDesign,
// then the window of stage 2, in a fresh working directory.
class SpatialAlphaRun : public spatialtest::SpatialRunTest {
 protected:
  CRESALPHASPATIALBLOCKRunDialog& Run(int k, int s, int r, int type, double rho = 0.5) {
    Hold(k, s, r, type, rho);
    return RunStage<CRESALPHASPATIALBLOCKRunDialog>(
        spatialtest::SpatialBlockRequest(k, s, r, 2, type, rho), 2, 0.05);
  }

  // Stage 1's array and design where the stage reads them.
  void Hold(int k, int s, int r, int type, double rho) {
    Srand(1);
    array_.Resize(k, r);
    for (int g = 0; g < k; ++g)
      for (int i = 0; i < r; ++i) array_[g][i] = Rand() % s;
    AlphaSpatialSearch stage1(k, s, r, type, rho);
    for (int g = 0; g < k; ++g)
      for (int i = 0; i < r; ++i) stage1.GeneratingArray()[g][i] = array_[g][i];
    stage1_.Resize(r, k, s);
    stage1.Develop(stage1_.planes());
    EXPECT_TRUE(spatialtest::HoldOutputDesign(stage1_, true));
    for (int g = 0; g < k; ++g)
      for (int i = 0; i < r; ++i) g_AlphaGeneratingArray[g][i] = array_[g][i];
  }

  std::string IdentityText(int k, int r) {
    OwnedRows<int> P(k, r);
    for (int t = 0; t < k; ++t)
      for (int i = 0; i < r; ++i) P[t][i] = t;
    return ArrangementText(k, r, P.rows(), array_.rows());
  }

  WorkingFolder folder_;
  OwnedRows<int> array_;
  OwnedCube<int> stage1_;
};

// Every block keeps its treatments; the stored efficiency factor is the one
// recomputed from the delivered design, at most its bound and at least the
// start's; "debug.dat" holds an arrangement of the positions and the array.
TEST_F(SpatialAlphaRun, DeliversTheRearrangedDesignAndItsFile) {
  const int k = 4, s = 5, r = 3, type = 1;
  CRESALPHASPATIALBLOCKRunDialog& w = Run(k, s, r, type);
  ASSERT_EQ(w.m_bDesignFound, 1);
  const OwnedCube<int> out = spatialtest::HeldOutputDesign();
  for (int q = 0; q < r; ++q)
    for (int b = 0; b < s; ++b) {
      std::vector<int> before, after;
      for (int t = 0; t < k; ++t) {
        before.push_back(stage1_[q][t][b]);
        after.push_back(out[q][t][b]);
      }
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
    }
  const auto W = spatialtest::Model(type, k, 0.5);
  const double delivered = spatialtest::Efficiency(k * s, r, out, W, spatialtest::Identity(s));
  const double start = spatialtest::Efficiency(k * s, r, stage1_, W, spatialtest::Identity(s));
  EXPECT_NEAR(g_DesignResults.EfficiencyFactors[1], delivered, 1e-9);
  EXPECT_LE(delivered, g_DesignResults.UpperBounds[1] + 1e-9);
  EXPECT_GE(delivered, start - 1e-9);
  EXPECT_EQ(hooks.view.title, "Alpha design [20,4,3]");

  const std::string text = ReadFile("debug.dat");
  std::istringstream lines(text);
  std::string line;
  for (int t = 0; t < k; ++t) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.size(), 2u * r);
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "");
  const size_t arrayPart = static_cast<size_t>(2 * r + 1) * k + 1;  // after P and the empty line
  EXPECT_EQ(text.substr(arrayPart), IdentityText(k, r).substr(arrayPart));
}

// A Stop before any move was kept: the file holds P = identity and the
// stage-1 array.
TEST_F(SpatialAlphaRun, StoppedBeforeAnyMoveTheFileHoldsTheIdentity) {
  events_.At(2, RunEvent{RunEventKind::Stop});
  Run(3, 4, 2, 2);
  EXPECT_EQ(ReadFile("debug.dat"), IdentityText(3, 2));
}

// The linear model of pairs sees no neighbours: the start is singular and
// the stage ends at once, without a design and without a file.
TEST_F(SpatialAlphaRun, SingularStartEndsAtOnce) {
  CRESALPHASPATIALBLOCKRunDialog& w = Run(2, 5, 3, 0);
  EXPECT_EQ(w.m_bDesignFound, 0);
  EXPECT_EQ(w.m_bRunning, 0);
  EXPECT_EQ(events_.Pumps(), 1);  // the bound's display only
  EXPECT_TRUE(Entries(folder_.Path()).empty());
}

// A folder named "debug.dat" cannot be replaced: the run ends normally and
// leaves no temporary file.
TEST_F(SpatialAlphaRun, AFolderInTheFilesPlaceEndsTheRunNormally) {
  ASSERT_EQ(mkdir("debug.dat", 0755), 0);
  CRESALPHASPATIALBLOCKRunDialog& w = Run(3, 4, 2, 2);
  EXPECT_EQ(w.m_bDesignFound, 1);
  EXPECT_EQ(Entries(folder_.Path()), std::vector<std::string>{"debug.dat"});
  EXPECT_EQ(Entries(folder_.Path() + "/debug.dat"), std::vector<std::string>{});
}

// After the alpha stage itself, under every model.
TEST_F(SpatialAlphaRun, AfterTheAlphaStageTheBlockLineStays) {
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    ExpectTheBlockLineKept<CRESALPHABLOCKRunDialog, CRESALPHASPATIALBLOCKRunDialog>(
        spatialtest::SpatialBlockRequest(4, 5, 3, 2, type, 0.5), 0.02);
  }
}

// A link named "debug.dat" is replaced, never written through: a symbolic
// link's target and a hard link's other name keep their content.
TEST(ArrangementFile, LinksAreReplacedNotFollowed) {
  WorkingFolder folder;
  testfiles::TempDir outsideFolder("orv_outside");
  const std::string outside = outsideFolder.path();
  WriteFile(outside + "/target", "keep me\n");
  ASSERT_EQ(symlink((outside + "/target").c_str(), "debug.dat"), 0);
  ASSERT_TRUE(WriteArrangementFile("debug.dat", " 0\n"));
  EXPECT_EQ(ReadFile(outside + "/target"), "keep me\n");
  struct stat info;
  ASSERT_EQ(lstat("debug.dat", &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(ReadFile("debug.dat"), " 0\n");

  ASSERT_EQ(unlink("debug.dat"), 0);
  WriteFile("other", "other name\n");
  ASSERT_EQ(link("other", "debug.dat"), 0);
  ASSERT_TRUE(WriteArrangementFile("debug.dat", " 1\n"));
  EXPECT_EQ(ReadFile("other"), "other name\n");
  EXPECT_EQ(ReadFile("debug.dat"), " 1\n");
  EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"debug.dat", "other"}));
}

// The start's inversions of two frequency matrices of order k = 200 are
// polled: the 6-second limit or a Stop ends the stage inside them, and the
// file holds the identity arrangement, as after any stop.
TEST_F(SpatialAlphaRun, StartUpInversionsStopAtTheLimitOrStop) {
  ExpectStartUpStoppedByTheLimitOrStop<CRESALPHASPATIALBLOCKRunDialog>(
      spatialtest::SpatialBlockRequest(200, 2, 2, 2, 1, 0.5), [this] {
        std::remove("debug.dat");
        Hold(200, 2, 2, 1, 0.5);
      });
  EXPECT_EQ(ReadFile("debug.dat"), IdentityText(200, 2));
}

}  // namespace
}  // namespace orv
