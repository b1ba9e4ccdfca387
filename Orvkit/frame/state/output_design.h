#pragma once
// The shared output design g_OutputDesign ([replicate][row][column] of
// treatment numbers) and the alpha generating array g_AlphaGeneratingArray.
// The storage remembers its own shape, so releasing it never depends on the
// parameters of whoever releases it.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/records/design_parameters.h"
#include "frame/records/design_table.h"
#include "frame/records/row_tables.h"

// Refuses tables beyond this many ints (a request this large cannot be searched).
constexpr uint64_t kMaxTableInts = uint64_t(1) << 28;

// True when count elements of elementSize bytes stay within the library's cap.
bool AllocationFits(uint64_t count, size_t elementSize);

// Bytes that all the working tables of one search may take together: with
// the output design at the plot cap (about 450 MB) a run stays under 2 GB.
constexpr uint64_t kMaxSearchTableBytes = uint64_t(3) << 29;  // 1.5 GiB

// Whether a search's tables of doubles and ints (counts of entries, summed
// by the search before it allocates them) fit under kMaxSearchTableBytes.
bool SearchTablesFit(uint64_t doubles, uint64_t ints = 0);

// What a search's work tables need against the cap they must keep: all of
// them together (kMaxSearchTableBytes), or one table alone (the cap of
// AllocationFits). True when they fit; the refusal of a search whose tables
// do not fit names both sizes.
struct TableNeed {
  double bytes = 0.0;
  double capBytes = 0.0;
  bool oneTable = false;
  explicit operator bool() const { return bytes <= capBytes; }
};
// All of a search's tables of doubles and ints together.
TableNeed SearchTablesNeed(uint64_t doubles, uint64_t ints = 0);
// One table of count elements of elementSize bytes (as AllocationFits).
TableNeed OneTableNeed(uint64_t count, size_t elementSize);
// The first of the tables that does not fit, else the last.
TableNeed FirstUnfitting(std::initializer_list<TableNeed> needs);
// "Not enough memory to run this design (work tables of 2400 MB, at most
// 1536 MB)"; "(a work table of ...)" for one table.
std::string TableNeedText(const TableNeed& need);

// The shape stage 1 gives the shared tables, and the globals it sets.
struct OutputDesignLayout {
  int replicates = 0;      // arrays of g_OutputDesign (locations for a partially replicated design)
  int rows = 0;            // k
  int columns = 0;         // b (v'/k for blocks of two sizes)
  bool alphaArray = false; // g_AlphaGeneratingArray is k rows of `replicates` entries
  int plotsPerReplicate = 0;
  int unequalBlocks = 0;
};

// Normalises the stage's copy of the parameters as stage 1 does and returns
// the shape of its tables.
OutputDesignLayout PlanOutputDesign(DesignParameters& p);

// Replaces the shared tables by zero-filled ones of the given shape; the
// generating array only when alphaArray. False (and no tables) when a
// dimension is negative, the size is over the cap, or memory runs out.
bool AllocateOutputDesignTables(int replicates, int rows, int columns, bool alphaArray);
// Releases both tables (nothing when none is held) and nulls the globals.
void ReleaseOutputDesignTables();
// The shape of the tables held now (all zero when none).
OutputDesignLayout HeldOutputDesignShape();

// Copies between the shared output design and a stage's layouts
// ([replicate][row][column]).
namespace orv {

// True when an output design is held whose shape covers the given one.
bool OutputDesignHolds(int replicates, int rows, int columns);
// design := the output design, when it holds the shape (else false and
// nothing copied).
bool LoadOutputDesign(int*** design, int replicates, int rows, int columns);
// design := the output design, over the part of design's shape it holds;
// the other cells keep what they hold.
void LoadOutputDesign(DesignTable& design);
// The output design := design, over the part of the shape it holds (a cut
// design fills fewer blocks than the search laid out).
void StoreOutputDesign(int*** design, int replicates, int rows, int columns);
void StoreOutputDesign(const OwnedCube<int>& design);
// Replicate rep of the output design := the rows x cols layout, when the
// output design holds that shape (else nothing).
void StoreOutputReplicate(int rep, int rows, int cols, int** layout);
// The output design := a layout of rows (of any lengths) whose columns run
// on across replicates: column i goes to replicate i / columnsPerReplicate,
// column i % columnsPerReplicate (by default all to replicate 0), over the
// part of the output design held.
void StoreOutputRows(const std::vector<std::vector<int>>& layout,
                     int columnsPerReplicate = INT_MAX);

}  // namespace orv
