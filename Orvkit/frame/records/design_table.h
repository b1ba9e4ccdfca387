#pragma once
// The writer's copy of a design: [replicate][position][block] treatment
// numbers, 0-based (position = row and block = column for row-column
// designs). Numbers at or above the treatment count are fillers or empty
// plots and belong to no treatment.
#include <vector>

namespace orv {

struct DesignTable {
  int replicates = 0;
  int rows = 0;
  int columns = 0;
  std::vector<int> cells;

  DesignTable() = default;
  DesignTable(int r, int k, int b, int fill)
      : replicates(r), rows(k), columns(b),
        cells(static_cast<size_t>(r) * static_cast<size_t>(k) * static_cast<size_t>(b), fill) {}

  int& at(int r, int i, int c) { return cells[Index(r, i, c)]; }
  int at(int r, int i, int c) const { return cells[Index(r, i, c)]; }

 private:
  size_t Index(int r, int i, int c) const {
    return (static_cast<size_t>(r) * static_cast<size_t>(rows) + static_cast<size_t>(i)) *
               static_cast<size_t>(columns) +
           static_cast<size_t>(c);
  }
};

}  // namespace orv
