// JG: random starting designs, each improved by a coordinate exchange that
// maximises det(D'V^-1D); the starts are compared on the expanded model.
#include "tarnix.h"

#include "information_updates.h"

#include <limits>
#include <optional>
#include <vector>

namespace qel {

Matrix tarnix::RandomDesignJG() {
  Matrix d = MakeMatrix(numplots, factorCount, 0.0);
  for (int b = 0; b < blockCount; ++b)
    for (int j = 0; j < wholePlotFactors; ++j) {
      const double value = RandomLevel(levels[j], min, max);
      for (int r = b * plotsPerBlock; r < (b + 1) * plotsPerBlock; ++r) d(r, j) = value;
    }
  for (int i = 0; i < numplots; ++i)
    for (int j = wholePlotFactors; j < factorCount; ++j) d(i, j) = RandomLevel(levels[j], min, max);
  return d;
}

namespace {

// One candidate of the exchange: rows [first, end) of a column at a value.
struct Change {
  int first = 0;
  int end = 0;
  int column = 0;
  double value = 0.0;
};

// The exchange's comparisons. A value is an estimate from low-rank updates
// (none in the dense reference) and, once worked out, the exact value of the
// dense computation; the exact values decide whenever the estimates are too
// close, so the exchange takes the steps the exact values would.
class JgComparison {
 public:
  struct Value {
    Estimate estimate{std::numeric_limits<double>::quiet_NaN(), 0.0};
    std::optional<double> exact;
    std::optional<Change> change;  // the design it belongs to: the current one, so changed
  };

  JgComparison(tarnix& t, const Matrix& design) : t_(t), design_(design) {
    if (!t.denseReference) updates_.emplace(design, t.CovarianceBlocks());
  }

  // A value known exactly that belongs to no design.
  static Value Known(double v) { return {{v, 0.0}, v, std::nullopt}; }

  Value OfDesign() const { return {updates_ ? updates_->Current() : Value().estimate, std::nullopt, std::nullopt}; }

  Value Of(const Change& c) const {
    return {updates_ ? updates_->WithColumn(c.first, c.end, c.column, c.value) : Value().estimate, std::nullopt, c};
  }

  // The design of candidate c is the one current belongs to: equal designs
  // have equal values, never a larger one.
  bool SameDesign(const Change& c, const Value& current, bool currentIsOfDesign) const {
    if (!currentIsOfDesign) return false;
    if (current.change) return current.change->value == c.value;
    for (int r = c.first; r < c.end; ++r)
      if (!(design_(r, c.column) == c.value)) return false;
    return true;
  }

  bool IsLarger(Value& candidate, Value& current) {
    const int clear = CompareEstimates(candidate.estimate, current.estimate);
    if (clear != 0) return clear > 0;
    return qel::IsLarger(Exact(candidate), Exact(current));
  }

  void Apply(const Change& c) {
    if (updates_)
      updates_->SetColumn(c.first, c.end, c.column, c.value);
    else
      for (int r = c.first; r < c.end; ++r) design_(r, c.column) = c.value;
  }

 private:
  double Exact(Value& v) {
    if (v.exact) return *v.exact;
    std::vector<double> saved;
    if (v.change)
      for (int r = v.change->first; r < v.change->end; ++r) {
        saved.push_back(design_(r, v.change->column));
        design_(r, v.change->column) = v.change->value;
      }
    v.exact = t_.DValue(design_);
    if (v.change)
      for (int r = v.change->first; r < v.change->end; ++r) design_(r, v.change->column) = saved[r - v.change->first];
    return *v.exact;
  }

  tarnix& t_;
  Matrix design_;
  std::optional<InformationUpdates> updates_;
};

}  // namespace

// The exchange tries every level of the grid the random start draws from
// (min to max in levels[j] steps); continuous factors keep their values. A
// level that gives the current design again is not evaluated: its value
// equals the current one, which it must exceed.
Matrix tarnix::CoordinateExchangeJG(const Matrix& d) {
  JgComparison compare(*this, d);
  JgComparison::Value cur = JgComparison::Known(0.0);
  bool curIsOfDesign = false;
  // Tries every level of a factor on rows [first, end); keeps the best that
  // exceeds cur.
  const auto exchange = [&](int first, int end, int j) {
    std::optional<Change> chosen;
    for (int k = 0; k < levels[j]; ++k) {
      const Change c{first, end, j, LevelValue(k, levels[j], min, max)};
      if (compare.SameDesign(c, cur, curIsOfDesign)) continue;
      JgComparison::Value v = compare.Of(c);
      if (compare.IsLarger(v, cur)) {
        cur = v;
        chosen = c;
      }
    }
    if (!chosen) return false;
    compare.Apply(*chosen);
    cur.change.reset();
    curIsOfDesign = true;
    return true;
  };
  bool improved = true;
  while (improved && blockCount > 0) {
    improved = false;
    for (int b = 1; b <= blockCount; ++b) {
      const int first = (b - 1) * plotsPerBlock, end = b * plotsPerBlock;
      for (int j = 0; j < wholePlotFactors; ++j) {
        cur = compare.OfDesign();
        curIsOfDesign = true;
        if (exchange(first, end, j)) improved = true;
      }
      for (int row = first; row < end; ++row)
        for (int j = wholePlotFactors; j < factorCount; ++j)
          if (exchange(row, row + 1, j)) improved = true;
      cur = compare.OfDesign();
      curIsOfDesign = true;
    }
  }
  return d;
}

void tarnix::SearchJG(int starts) {
  Matrix best = RandomDesignJG();
  double bestValue = 0.0;
  for (int s = 0; s < starts; ++s) {
    Matrix d = RandomDesignJG();
    CoordinateExchangeJG(d);
    const double v = InformationMatrix(ExpandModelMatrix(d, modelTerms)).Determinant();
    if (IsLarger(v, bestValue)) {
      best = CopyDesign(d);
      bestValue = v;
    }
  }
  bestDesign = best;
}

}  // namespace qel
