#include "frame/search/latinize_groups.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

#include "frame/search/search_window_test_doubles.h"
#include "platform/runtime_random.h"

namespace {

// A one-line toy subject: n items, the group value the number of items off
// their own place (bound 0), the move an exchange of two places.
class SortingSubject : public orv::LatinizeSubject {
 public:
  explicit SortingSubject(std::vector<int> items) : items_(std::move(items)) {}

  double ProposeGroupInterchange(bool systematic) override {
    const int n = static_cast<int>(items_.size());
    if (systematic) {
      ++systematicProposals;
      // Advance first, then read: j fastest, pairs i < j.
      if (++j_ >= n) {
        if (++i_ >= n - 1) i_ = 0;
        j_ = i_ + 1;
      }
    } else {
      ++randomProposals;
      i_ = orv::Rand() % n;
      do j_ = orv::Rand() % n;
      while (j_ == i_);
    }
    std::swap(items_[i_], items_[j_]);
    const double after = GroupValue();
    std::swap(items_[i_], items_[j_]);
    return after;
  }
  void ApplyGroupInterchange() override { std::swap(items_[i_], items_[j_]); }
  double GroupValue() const override {
    int off = 0;
    for (int p = 0; p < static_cast<int>(items_.size()); ++p) off += items_[p] != p;
    return off;
  }
  bool AtGroupBounds() const override { return GroupValue() < 1e-7; }
  void ResetGroupWalk() override { i_ = 0, j_ = 0; }

  int systematicProposals = 0;
  int randomProposals = 0;

 private:
  std::vector<int> items_;
  int i_ = 0, j_ = 0;
};

// Stops after a given number of pumps.
class StoppingWindow : public orv::QuietWindow {
 public:
  explicit StoppingWindow(int pumps) : left_(pumps) {}
  bool Running() const override { return left_ > 0; }
  void PumpMessages() override { --left_; }

 private:
  int left_;
};

// A descent that reaches the bound ends the pre-search: no annealing draws.
TEST(LatinizeGroups, ReachingTheBoundsInTheDescentSkipsTheAnnealing) {
  SortingSubject subject({3, 0, 5, 1, 2, 4});
  orv::QuietWindow window;
  orv::LatinizeOptions options;
  options.pairs = 15;
  EXPECT_TRUE(orv::LatinizeGroups(window, subject, options));
  EXPECT_EQ(subject.GroupValue(), 0.0);
  EXPECT_EQ(subject.randomProposals, 0);
}

// A start at its bound: the descent walks all N pairs without a gain and
// hands the fallback gains to the annealing, which ends at the first
// accepted exchange that leaves the bound reached again.
TEST(LatinizeGroups, AStartAtItsBoundRunsTheWholeDescentThenAnneals) {
  orv::Srand(7);
  SortingSubject subject({0, 1, 2, 3, 4});
  orv::QuietWindow window;
  orv::LatinizeOptions options;
  options.pairs = 10;
  options.restartStep = -1;
  orv::LatinizeMoves moves(subject);
  orv::LatinizeWindow latinize(window, moves);
  const orv::DescentResult descent = orv::LatinizeDescent(latinize, moves, options, subject.GroupValue());
  EXPECT_EQ(subject.systematicProposals, 10);
  EXPECT_EQ(descent.largest, 2.0);
  EXPECT_EQ(descent.smallest, 0.0001);
  EXPECT_TRUE(latinize.Running());
  orv::LatinizeAnnealing(latinize, moves, options, descent);
  EXPECT_TRUE(moves.ReachedBounds());
  EXPECT_EQ(subject.GroupValue(), 0.0);
  EXPECT_GT(subject.randomProposals, 0);
}

// A window that stops first: the flag stays down.
TEST(LatinizeGroups, AStoppedWindowLeavesTheBoundsUnreached) {
  std::vector<int> items(12);
  std::iota(items.rbegin(), items.rend(), 0);
  SortingSubject subject(items);
  StoppingWindow window(3);
  orv::LatinizeOptions options;
  options.pairs = 66;
  EXPECT_FALSE(orv::LatinizeGroups(window, subject, options));
  EXPECT_GT(subject.GroupValue(), 0.0);
}

}  // namespace
