/*
 * Owns the storage behind the two shared table pointers and copies layouts in and out of it.
 * PlanOutputDesign normalises the parameters and derives a shape, AllocateOutputDesignTables
 * builds zeroed tables and publishes them through the globals, and the copy functions clip to the
 * held shape or refuse what exceeds it. The globals are only views into vectors kept here, so
 * pointers, vectors and recorded shape must change together. The size functions work on counts
 * alone, so a search can test its needs before allocating.
 */
#include "frame/state/output_design.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "frame/state/shared_globals.h"

namespace {

// A [a][b][c] table of ints in one block, with its row pointers.
struct IntTable3 {
  std::vector<int> cells;
  // Points into cells, as tops points into rows: resizing either vector after the pointers are set
  // would leave them dangling.
  std::vector<int*> rows;
  std::vector<int**> tops;
};

struct IntTable2 {
  std::vector<int> cells;
  std::vector<int*> rows;
};

IntTable3 g_Design;
IntTable2 g_Alpha;
// Bounds for the copy functions below. Allocation fills in only the dimensions and alphaArray;
// plotsPerReplicate and unequalBlocks stay 0 here.
OutputDesignLayout g_HeldShape;

}  // namespace

bool AllocationFits(uint64_t count, size_t elementSize) {
  if (elementSize == 0) return true;
  // Dividing the cap instead of multiplying count keeps a huge count from wrapping round and
  // seeming to fit. The cap is 2^30 bytes, so 8-byte elements may number up to 2^27.
  return count <= kMaxTableInts * sizeof(int) / elementSize;
}

bool SearchTablesFit(uint64_t doubles, uint64_t ints) {
  return static_cast<bool>(SearchTablesNeed(doubles, ints));
}

TableNeed SearchTablesNeed(uint64_t doubles, uint64_t ints) {
  TableNeed need;
  // Summed in doubles because the byte total of very large counts could wrap in 64-bit integers
  // and pass the check.
  need.bytes = static_cast<double>(doubles) * sizeof(double) + static_cast<double>(ints) * sizeof(int);
  need.capBytes = static_cast<double>(kMaxSearchTableBytes);
  return need;
}

TableNeed OneTableNeed(uint64_t count, size_t elementSize) {
  TableNeed need;
  need.bytes = static_cast<double>(count) * static_cast<double>(elementSize);
  need.capBytes = static_cast<double>(kMaxTableInts * sizeof(int));
  need.oneTable = true;
  return need;
}

TableNeed FirstUnfitting(std::initializer_list<TableNeed> needs) {
  // For an empty list this default is returned; its 0 bytes against a cap of 0 count as fitting.
  TableNeed last;
  for (const TableNeed& need : needs) {
    if (!need) return need;
    last = need;
  }
  return last;
}

std::string TableNeedText(const TableNeed& need) {
  constexpr double kMiB = 1024.0 * 1024.0;
  char text[160];
  std::snprintf(text, sizeof text, "Not enough memory to run this design (%s of %.0f MB, at most %.0f MB)",
                need.oneTable ? "a work table" : "work tables", need.bytes / kMiB, need.capBytes / kMiB);
  return text;
}

OutputDesignLayout PlanOutputDesign(DesignParameters& p) {
  // A non-resolvable design is laid out as one replicate and leaves Replications as given; for the
  // other kinds Replications is overwritten from Replicates.
  if (p.Resolvable == NONRESOLVABLE)
    p.Replicates = 1;
  else
    p.Replications = p.Replicates;
  // Must follow the copy above, so that Replications takes the earlier Replicates, and precede the
  // next line, which needs the final count.
  if (p.Resolvable == PREP) p.Replicates = p.NumberOfLocations;
  if (!p.Contiguous_by_columns && !p.Contiguous_by_rows) p.LongColumnGroupSizes[0] = p.Replicates;
  const int v = p.NumberTreatments;
  if (!p.Factorial) p.FactorLevels[0] = v;
  if (!p.Nested) p.NestedGroupSizes[0] = v;
  // Block size and block count are derived here, replacing what the caller set: 10 units per
  // location in blocks of 2.5 give 3 rows and 4 blocks.
  if (p.Resolvable == PREP) {
    p.BlockSize = PrepRowsPerBlock(p.UnitsperBlock);
    p.BlocksPerReplicate = PrepBlocksPerLocation(p.UnitsPerLocation, p.UnitsperBlock);
  }

  OutputDesignLayout layout;
  const int k = p.BlockSize;
  layout.rows = k;
  layout.columns = p.BlocksPerReplicate;
  layout.replicates = p.Replicates;
  layout.plotsPerReplicate = v;
  // Blocks of two sizes are padded to a full rectangle: v = 10 with k = 4 gives vPadded = 12 and 3
  // columns. Testing k > 0 first keeps the modulo from dividing by zero.
  if (p.Resolvable == BLOCK && k > 0 && v % k != 0) {
    const int vPadded = (v / k + 1) * k;
    layout.unequalBlocks = 1;
    layout.plotsPerReplicate = vPadded;
    layout.columns = vPadded / k;
  }
  if (p.Resolvable == PREP) {
    layout.replicates = p.NumberOfLocations;
    // A fractional block size shows up as more rows than units: 3 > 2.5 sets the flag, while 2 >
    // 2.0 does not.
    layout.unequalBlocks = k > p.UnitsperBlock ? 1 : 0;
  } else {
    layout.alphaArray = true;
  }
  return layout;
}

bool AllocateOutputDesignTables(int replicates, int rows, int columns, bool alphaArray) {
  // Releasing first means that old and new tables are not held at once, and that a refusal below
  // leaves none behind.
  ReleaseOutputDesignTables();
  if (replicates < 0 || rows < 0 || columns < 0) return false;
  const uint64_t designCells = uint64_t(replicates) * uint64_t(rows) * uint64_t(columns);
  const uint64_t alphaCells = alphaArray ? uint64_t(rows) * uint64_t(replicates) : 0;
  // The row pointers are checked on their own because they take memory even when columns is 0 and
  // there are no cells to count.
  if (!AllocationFits(designCells + alphaCells, sizeof(int)) ||
      !AllocationFits(uint64_t(replicates) * uint64_t(rows), sizeof(int*)))
    return false;
  try {
    IntTable3 design;
    design.cells.assign(designCells, 0);
    design.rows.resize(size_t(replicates) * size_t(rows));
    design.tops.resize(size_t(replicates));
    // Entry [r][i] ends up as rows[r * rows + i]. With 2 rows and 3 columns, [1][0] is row 2 and
    // starts at cell 6.
    for (size_t i = 0; i < design.rows.size(); ++i) design.rows[i] = design.cells.data() + i * size_t(columns);
    for (size_t r = 0; r < design.tops.size(); ++r) design.tops[r] = design.rows.data() + r * size_t(rows);
    IntTable2 alpha;
    if (alphaArray) {
      alpha.cells.assign(alphaCells, 0);
      alpha.rows.resize(size_t(rows));
      for (size_t i = 0; i < alpha.rows.size(); ++i) alpha.rows[i] = alpha.cells.data() + i * size_t(replicates);
    }
    // Both tables are complete before either is moved in. Moving a vector hands over its buffer,
    // so the row pointers set above stay valid.
    g_Design = std::move(design);
    g_Alpha = std::move(alpha);
  } catch (const std::bad_alloc&) {
    ReleaseOutputDesignTables();
    return false;
  }
  g_OutputDesign = g_Design.tops.data();
  g_AlphaGeneratingArray = alphaArray ? g_Alpha.rows.data() : nullptr;
  g_HeldShape = OutputDesignLayout();
  g_HeldShape.replicates = replicates;
  g_HeldShape.rows = rows;
  g_HeldShape.columns = columns;
  g_HeldShape.alphaArray = alphaArray;
  return true;
}

void ReleaseOutputDesignTables() {
  g_Design = IntTable3();
  g_Alpha = IntTable2();
  g_OutputDesign = nullptr;
  g_AlphaGeneratingArray = nullptr;
  g_HeldShape = OutputDesignLayout();
}

OutputDesignLayout HeldOutputDesignShape() { return g_HeldShape; }

namespace orv {

bool OutputDesignHolds(int replicates, int rows, int columns) {
  return g_OutputDesign != nullptr && g_HeldShape.replicates >= replicates &&
         g_HeldShape.rows >= rows && g_HeldShape.columns >= columns;
}

bool LoadOutputDesign(int*** design, int replicates, int rows, int columns) {
  if (!OutputDesignHolds(replicates, rows, columns)) return false;
  for (int q = 0; q < replicates; ++q)
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) design[q][i][j] = g_OutputDesign[q][i][j];
  return true;
}

void LoadOutputDesign(DesignTable& design) {
  if (g_OutputDesign == nullptr) return;
  const int reps = std::min(design.replicates, g_HeldShape.replicates);
  const int rows = std::min(design.rows, g_HeldShape.rows);
  const int cols = std::min(design.columns, g_HeldShape.columns);
  for (int q = 0; q < reps; ++q)
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) design.at(q, i, j) = g_OutputDesign[q][i][j];
}

void StoreOutputDesign(int*** design, int replicates, int rows, int columns) {
  if (g_OutputDesign == nullptr) return;
  for (int q = 0; q < std::min(replicates, g_HeldShape.replicates); ++q)
    for (int i = 0; i < std::min(rows, g_HeldShape.rows); ++i)
      for (int j = 0; j < std::min(columns, g_HeldShape.columns); ++j)
        g_OutputDesign[q][i][j] = design[q][i][j];
}

// Unlike the pointer overload, this stores all or nothing: a cube larger than the held shape in
// any dimension is dropped whole.
void StoreOutputDesign(const OwnedCube<int>& design) {
  if (!OutputDesignHolds(design.planeCount(), design.rowCount(), design.colCount())) return;
  for (int q = 0; q < design.planeCount(); ++q)
    for (int i = 0; i < design.rowCount(); ++i)
      for (int j = 0; j < design.colCount(); ++j) g_OutputDesign[q][i][j] = design[q][i][j];
}

void StoreOutputReplicate(int rep, int rows, int cols, int** layout) {
  // rep is an index, so at least rep + 1 replicates must be held.
  if (!OutputDesignHolds(rep + 1, rows, cols)) return;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) g_OutputDesign[rep][i][j] = layout[i][j];
}

void StoreOutputRows(const std::vector<std::vector<int>>& layout, int columnsPerReplicate) {
  if (g_OutputDesign == nullptr || columnsPerReplicate < 1) return;
  const int rows = std::min<int>(g_HeldShape.rows, static_cast<int>(layout.size()));
  for (int i = 0; i < rows; ++i) {
    const int length = static_cast<int>(layout[i].size());
    for (int c = 0; c < length; ++c) {
      const int rep = c / columnsPerReplicate, column = c % columnsPerReplicate;
      // Skips the cell instead of ending the row, since later cells may land in the next
      // replicate. With 4 columns per replicate and 3 held, c = 3 is dropped but c = 4 goes to
      // replicate 1, column 0.
      if (rep >= g_HeldShape.replicates || column >= g_HeldShape.columns) continue;
      g_OutputDesign[rep][i][column] = layout[i][c];
    }
  }
}

}  // namespace orv
