/*
 * Builds the whole output of a run in one string, out_, and appends it to the log file in a single
 * step at the end. WriteRandomisedDesign first normalises its own copy of the parameters, since
 * the copied design, the label width and the listing loops take their sizes from it. Each
 * randomisation then resets the order tables to the identity, lets the seeded draws permute them,
 * and reads the design only through PlotLabel, so the printed table and the caller's plot labels
 * agree. The design itself is not permuted. Draws come from one shared generator, so their order
 * decides what a seed produces.
 */
#include "frame/output/design_writer.h"

#include "frame/output/leading_integer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "frame/output/design_log.h"
#include "frame/output/listing_text.h"
#include "frame/state/output_design.h"
#include "frame/output/randomisation.h"
#include "frame/state/shared_globals.h"
#include "platform/append_probe.h"
#include "platform/events.h"
#include "platform/fatal_exit.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

// strnlen stops at MAXFILE, so a path that fills its field without a terminating zero is not read
// past the end.
std::string BoundedPath(const char* field) { return std::string(field, strnlen(field, MAXFILE)); }

// The next whitespace-separated token, cut to maxLength characters.
bool ReadToken(std::FILE* file, size_t maxLength, std::string* token) {
  // Kept as int: EOF must stay distinct from every character, and isspace needs the unsigned value
  // that fgetc returns.
  int ch = std::fgetc(file);
  while (ch != EOF && std::isspace(ch)) ch = std::fgetc(file);
  // At the end of the file the caller's token keeps its old value.
  if (ch == EOF) return false;
  token->clear();
  while (ch != EOF && !std::isspace(ch)) {
    // Characters past the limit are still read, only not stored. Otherwise the tail of a long name
    // would become the next token: with a limit of 5, "longlabel e" gives "longl" and then "e".
    if (token->size() < maxLength) token->push_back(static_cast<char>(ch));
    ch = std::fgetc(file);
  }
  return true;
}

void WriteOrderLine(std::string& out, const std::vector<int>& values) {
  for (int value : values) AppendRightAligned(out, value, 5);
  out += "\n";
}

}  // namespace

// The parameters are copied because Normalise, RandomiseDesign and the seed for the next
// randomisation all change them; the caller's own stay as they were.
DesignWriter::DesignWriter(const DesignParameters& parameters) : p_(parameters) {}

// Brings the copied parameters to one form, so that later code needs no special case for designs
// without groups or factors. It must run before CopyOutputDesign and PrepareListing, which take
// their dimensions from here.
void DesignWriter::Normalise() {
  v_ = p_.NumberTreatments;
  if (p_.Resolvable == 2) {
    // Laid out as the output design: ceil(u) rows of floor(U / u) blocks.
    p_.BlockSize = PrepRowsPerBlock(p_.UnitsperBlock);
    // With 10 units per location in blocks of 2.5 units this gives 4 blocks, of 3 rows each, in
    // which some plots stay empty.
    p_.BlocksPerReplicate = PrepBlocksPerLocation(p_.UnitsPerLocation, p_.UnitsperBlock);
    p_.Replicates = p_.NumberOfLocations;
  }
  // Replicate groups place latinized columns in stacks of replicates and
  // latinized rows across the stacks; without either they mean nothing.
  if (p_.Contiguous_by_columns == 0 && p_.Contiguous_by_rows == 0) {
    // One group of all replicates means that no separator is printed and no second stack is ever
    // started.
    p_.NumberOfLongColumnGroups = 1;
    p_.LongColumnGroupSizes[0] = p_.Replicates;
  }
  // A single factor with v_ levels makes the label width 1 * 4 + 1 = 5.
  if (p_.Factorial == 0) {
    p_.NumberOfFactors = 1;
    p_.FactorLevels[0] = v_;
  }
  if (p_.Nested == 0) {
    p_.NumberOfNestedGroups = 1;
    p_.NestedGroupSizes[0] = v_;
  }
  // These counts bound later loops over the size and level arrays, so they are clamped first.
  // Factors need at least 1, because the label width is computed from their number; the two group
  // counts may be 0.
  p_.NumberOfLongColumnGroups = std::min(std::max(p_.NumberOfLongColumnGroups, 0), MAXL);
  p_.NumberOfNestedGroups = std::min(std::max(p_.NumberOfNestedGroups, 0), MAXG);
  p_.NumberOfFactors = std::min(std::max(p_.NumberOfFactors, 1), MAXF);
}

void DesignWriter::CopyOutputDesign() {
  // Plots the output design does not hold (blocks never searched) stay empty.
  design_ = DesignTable(std::max(p_.Replicates, 0), std::max(p_.BlockSize, 0),
                        std::max(p_.BlocksPerReplicate, 0), v_);
  LoadOutputDesign(design_);
}

// The file's first token decides whether its labels are used: 0 keeps the defaults. That token is
// also the first label, since LoadLevelLabels reads the file again from the start: "7 b c" labels
// the first three treatments 7, b and c. Reading the flag once per run, and leaving it 0 when the
// file is missing, reports a missing file once and not for every randomisation.
void DesignWriter::ReadLevelsFlag() {
  levelsFlag_ = 0;
  if (p_.LevelsFileUsed != 1) return;
  std::FILE* file = std::fopen(levelsPath_.c_str(), "r");
  if (!file) {
    std::printf("Cannot open '%s' file!\n", levelsPath_.c_str());
    return;
  }
  std::string token;
  if (ReadToken(file, 32, &token)) levelsFlag_ = LeadingInteger(token.data(), token.size());
  std::fclose(file);
}

// Treatment t is read as a mixed-radix number whose last factor changes fastest. With 6 treatments
// and levels 2 and 3, t = 4 has span 3 for the first factor, 4 / 3 % 2 + 1 = 2, then span 1 for
// the second, 4 % 3 + 1 = 2, which gives "(2,2)".
std::string DesignWriter::DefaultLabel(int t) const {
  // Four characters per factor and one more are just enough for three-digit levels: "(100,100)"
  // has 9 characters, the limit for two factors. A longer label ends the run, because the cells of
  // the plot-label table have a fixed size.
  const size_t limit = static_cast<size_t>(LabelWidth());
  auto guard = [limit](const std::string& label, int code, const char* text) {
    if (label.size() > limit) FatalExit(code, text);
  };
  if (!p_.Factorial) {
    const std::string label = std::to_string(t + 1);
    guard(label, 851, "r851: Memory overrun detected");
    return label;
  }
  std::string label = "(";
  guard(label, 877, "r877: Memory overrun detected");
  int span = v_;
  for (int f = 0; f < p_.NumberOfFactors; ++f) {
    const int levels = std::max(p_.FactorLevels[f], 1);
    // Kept at 1 or more because it is the divisor of t below.
    span = std::max(span / levels, 1);
    if (f > 0) {
      label += ",";
      guard(label, 882, "r882: Memory overrun detected");
    }
    label += std::to_string(t / span % levels + 1);
    guard(label, 889, "r889: Memory overrun detected");
  }
  label += ")";
  guard(label, 895, "r895: Memory overrun detected");
  return label;
}

// Sets every order to the identity, so a design that is not randomised prints as it stands and
// each randomisation starts afresh instead of permuting the one before. Orders and printed numbers
// are 1-based, vector positions 0-based.
void DesignWriter::PrepareListing() {
  rows_ = p_.BlockSize;
  columns_ = p_.BlocksPerReplicate;
  replicates_ = p_.Replicates;
  plotsPerReplicate_ = rows_ * columns_;
  randomised_ = false;
  highestReal_ = v_;
  labels_.clear();
  treatmentMap_.clear();
  for (int t = 0; t < v_; ++t) {
    labels_.push_back(DefaultLabel(t));
    treatmentMap_.push_back(t + 1);
  }
  replicateOrder_.clear();
  columnOrder_.assign(static_cast<size_t>(replicates_), std::vector<int>());
  rowOrder_.assign(static_cast<size_t>(replicates_), std::vector<std::vector<int>>());
  for (int r = 0; r < replicates_; ++r) {
    replicateOrder_.push_back(r + 1);
    for (int c = 0; c < columns_; ++c) columnOrder_[r].push_back(c + 1);
    // Each column has a row order of its own, because a block design draws one for every block; a
    // row-column design later stores the same order in all of them.
    rowOrder_[r].assign(static_cast<size_t>(columns_), std::vector<int>());
    for (int c = 0; c < columns_; ++c) {
      for (int i = 0; i < rows_; ++i) rowOrder_[r][c].push_back(i + 1);
    }
  }
  groupOrder_.clear();
  groupStarts_.assign(1, 0);
  largestGroupIndex_ = 0;
}

// Replaces default labels, so it must follow PrepareListing. Labels belong to printed numbers, not
// design treatments. When the file has too few tokens, the remaining treatments keep their
// defaults.
void DesignWriter::LoadLevelLabels() {
  if (levelsFlag_ != 0) {
    std::FILE* file = std::fopen(levelsPath_.c_str(), "r");
    if (!file) {
      AppendFormat(out_, "Treatment levels from file: %s not found. Using defaults\n", levelsPath_.c_str());
    } else {
      AppendFormat(out_, "Treatment levels from file: %s\n", levelsPath_.c_str());
      // At most one label per treatment, each cut to the label width.
      const int wanted = std::min(plotsPerReplicate_, v_);
      std::string token;
      for (int t = 0; t < wanted && ReadToken(file, static_cast<size_t>(LabelWidth()), &token); ++t) {
        labels_[static_cast<size_t>(t)] = token;
      }
      std::fclose(file);
    }
  }
}

// Restarting the generator here makes the result depend on the seed alone, not on earlier draws.
// The three stages must keep their order: each takes up the sequence where the last one left it,
// and the positions also need the replicate groups already drawn.
void DesignWriter::RandomiseDesign() {
  randomised_ = true;
  AppendFormat(out_, "Random number seed for randomization = %d\n", static_cast<int>(p_.Seed_randomization));
  Srand(static_cast<uint32_t>(p_.Seed_randomization));
  if (p_.Resolvable == 2) {
    // The treatments of a partially replicated design keep their numbers.
    p_.NestedGroupSizes[0] = v_;
    // With no groups the loop in RandomiseTreatments draws nothing, so without factors
    // treatmentMap_ stays the identity.
    p_.NumberOfNestedGroups = 0;
  }
  RandomiseTreatments();
  RandomiseReplicates();
  RandomisePositions();
}

// Permutes treatments only within their nested group, so each keeps its group. With groups of 5
// and 7, the second group's draws 1 to 7 are shifted by 5 and give the numbers 6 to 12.
void DesignWriter::RandomiseTreatments() {
  if (p_.Factorial) {
    FactorialRandomisation();
  } else {
    int offset = 0;
    for (int g = 0; g < p_.NumberOfNestedGroups; ++g) {
      const std::vector<int> drawn = DrawPermutation(p_.NestedGroupSizes[g]);
      // The test against v_ keeps group sizes that add up to more than v_ from writing past the
      // map.
      for (size_t j = 0; j < drawn.size() && offset + static_cast<int>(j) < v_; ++j) {
        treatmentMap_[static_cast<size_t>(offset) + j] = drawn[j] + offset;
      }
      offset += std::max(p_.NestedGroupSizes[g], 0);
    }
  }
  WriteTreatmentRandomisation();
}

// Relabels the levels of each factor as a whole, so treatments that share a level still share one
// afterwards. With levels 2 and 3, drawing {2, 1} for the first factor turns 1 2 3 4 5 6 into 4 5
// 6 1 2 3; drawing {3, 1, 2} for the second then reorders each run of three, giving 6 4 5 3 1 2.
void DesignWriter::FactorialRandomisation() {
  for (int t = 0; t < v_; ++t) treatmentMap_[static_cast<size_t>(t)] = t + 1;
  out_ += "\nFactorial design randomization:\n";
  int span = v_;
  for (int f = 0; f < p_.NumberOfFactors; ++f) {
    const int levels = std::max(p_.FactorLevels[f], 1);
    span = std::max(span / levels, 1);
    const int runLength = levels * span;
    const int runs = v_ / runLength;
    // The i-th block of span entries of every run becomes the former block p_i.
    const std::vector<int> drawn = DrawPermutation(levels);
    // The blocks are read from a copy, since moving them in place would overwrite entries that are
    // still to be read.
    const std::vector<int> before = treatmentMap_;
    for (int q = 0; q < runs; ++q) {
      for (int i = 0; i < levels; ++i) {
        for (int s = 0; s < span; ++s) {
          treatmentMap_[static_cast<size_t>(q * runLength + i * span + s)] =
              before[static_cast<size_t>(q * runLength + (drawn[static_cast<size_t>(i)] - 1) * span + s)];
        }
      }
    }
    out_ += "Factor ";
    AppendRightAligned(out_, f + 1, 2);
    out_ += ":\n";
    AppendOrderValues(out_, drawn, 4, true);
  }
}

// Records the inverse of treatmentMap_: entry j is the design treatment that received printed
// number j. A map of {3, 1, 2} is thus written as 2 3 1.
void DesignWriter::WriteTreatmentRandomisation() {
  std::vector<int> inverse(static_cast<size_t>(v_), 0);
  for (int i = 0; i < v_; ++i) {
    const int printed = treatmentMap_[static_cast<size_t>(i)];
    if (printed >= 1 && printed <= v_) inverse[static_cast<size_t>(printed - 1)] = i + 1;
  }
  // Factorial designs have had their draws written factor by factor already; they leave the
  // TreatmentRandomisation table alone.
  if (p_.Factorial) return;
  out_ += "\nTreatment randomization:\n";
  int offset = 0;
  for (int g = 0; g < p_.NumberOfNestedGroups; ++g) {
    out_ += "Group ";
    AppendRightAligned(out_, g + 1, 2);
    out_ += ":\n";
    // Cut to the treatments that are left, so the range taken from inverse stays inside it.
    const int size = std::max(std::min(p_.NestedGroupSizes[g], v_ - offset), 0);
    std::vector<int> entries(inverse.begin() + offset, inverse.begin() + offset + size);
    AppendOrderValues(out_, entries, 5, true);
    // The text lists every entry, the shared table only as many as it has room for. Each
    // randomisation overwrites it, so the last one remains.
    for (int j = 0; j < size && j < kRandomisationEntries && g < kRandomisationGroups; ++j) {
      g_DesignResults.TreatmentRandomisation[g][j] = entries[static_cast<size_t>(j)];
    }
    offset += size;
  }
}

bool DesignWriter::StartsLongColumnGroup(int r) const {
  return std::find(groupStarts_.begin(), groupStarts_.end(), r) != groupStarts_.end();
}

// The starts ascend, so the last one not above r wins. With groups of 2 and 3 replicates drawn in
// that order the starts are 0 and 2, and r = 3 lies at position 1.
int DesignWriter::LongColumnGroupPosition(int r) const {
  int position = 0;
  for (size_t i = 0; i < groupStarts_.size(); ++i) {
    if (groupStarts_[i] <= r) position = static_cast<int>(i);
  }
  return position;
}

// Draws which design replicate each printed one shows, and where each long column group begins in
// print. RandomisePositions relies on groupStarts_ and largestGroupIndex_ from here.
void DesignWriter::RandomiseReplicates() {
  const int groups = p_.NumberOfLongColumnGroups;
  const std::vector<int> sizes(p_.LongColumnGroupSizes, p_.LongColumnGroupSizes + groups);
  GroupedPermutationOptions options;
  options.reverseOrKeepGroups = p_.Spatial != 0;
  // Latinized rows run across the stacks through the i-th replicate of
  // each: every stack takes the same nested replicate order.
  options.segmented = p_.Replicates >= 2 && p_.DesignType == 1 && groups >= 2 && p_.Contiguous_by_rows == 1;
  options.seed = static_cast<uint32_t>(p_.Seed_randomization);
  // A spatial design with latinized rows keeps every replicate in its long
  // row group: only whole long column groups are reversed or kept.
  options.keepItems = p_.Spatial != 0 && p_.Contiguous_by_rows == 1;
  const std::vector<int> order = GroupedPermutation(sizes, options, &groupOrder_);
  largestGroupIndex_ = FirstLargestGroupIndex(groupOrder_, sizes);
  groupStarts_.clear();
  int start = 0;
  // groupOrder_ holds 1-based group numbers. Sizes {2, 3} drawn as {2, 1} give the starts 0 and 3.
  for (int position : groupOrder_) {
    groupStarts_.push_back(start);
    start += std::max(sizes[static_cast<size_t>(position - 1)], 0);
  }
  out_ += "\nReplicate randomization:\n";
  AppendOrderValues(out_, order, 5, true);
  for (size_t i = 0; i < order.size() && i < replicateOrder_.size(); ++i) replicateOrder_[i] = order[i];
  for (size_t i = 0; i < order.size() && i < static_cast<size_t>(kRandomisationEntries); ++i) {
    g_DesignResults.ReplicateRandomisation[i] = order[i];
  }
}

// Draws the column orders, restarts the generator, then draws the row orders. Blocks of a block
// design keep their places: only the plots inside them move, and just the heading is written for
// the blocks.
void DesignWriter::RandomisePositions() {
  const bool rowColumn = p_.DesignType == 1;
  const bool multipleGroups = p_.NumberOfLongColumnGroups >= 2;
  // A spatial design keeps the neighbours its spatial stage chose: each line
  // of plots is only reversed whole or kept (every spatial model is symmetric
  // under reversal), and never when that would move a contiguous group.
  auto lineOrder = [this](const std::vector<int>& groups) {
    return p_.Spatial ? ReverseOrKeepLine(groups) : GroupedPermutation(groups, {}, nullptr);
  };
  out_ += rowColumn ? "\nColumn randomization:\n" : "\nBlock randomization:\n";
  if (rowColumn) {
    const std::vector<int> columnGroups = ConsecutiveGroupSizes(columns_, p_.NumberOfContiguousColumns);
    std::vector<int> current = columnOrder_.empty() ? std::vector<int>() : columnOrder_[0];
    for (int r = 0; r < replicates_; ++r) {
      // Without latinized columns every replicate gets its own order. With them, one order is
      // drawn where a long column group starts and carried in current through its other
      // replicates, so the long columns stay aligned. Only drawn orders are written: 5 replicates
      // in groups of 2 and 3 with 3 columns give 6 values, not 15.
      if (p_.Contiguous_by_columns == 0) {
        current = p_.Spatial ? ReverseOrKeep(columns_) : DrawPermutation(columns_);
        AppendOrderValues(out_, current, 5, false);
      } else if (r == 0 || (multipleGroups && StartsLongColumnGroup(r))) {
        current = lineOrder(columnGroups);
        AppendOrderValues(out_, current, 5, false);
      }
      columnOrder_[static_cast<size_t>(r)] = current;
    }
  }
  const uint32_t seed = static_cast<uint32_t>(p_.Seed_randomization);
  // After this restart the row orders no longer depend on how many draws the columns used.
  Srand(seed);
  if (rowColumn) out_ += "\nRow randomization:\n";
  const std::vector<int> rowGroups = ConsecutiveGroupSizes(rows_, p_.NumberOfContiguousRows);
  // With latinized rows a spatial design draws one row order for every
  // replicate, so each long row group keeps its row groups in place.
  const bool sharedRows = p_.Spatial != 0 && p_.Contiguous_by_rows == 1;
  std::vector<int> shared;
  for (int r = 0; r < replicates_; ++r) {
    // Restarting at each stack gives its i-th replicate the same row order as the i-th of every
    // other stack, which keeps latinized rows intact across them.
    if (p_.Contiguous_by_rows == 1 && multipleGroups && StartsLongColumnGroup(r)) Srand(seed);
    const int columnsDrawn = rowColumn ? std::min(columns_, 1) : columns_;
    for (int c = 0; c < columnsDrawn; ++c) {
      if (sharedRows && shared.empty()) shared = lineOrder(rowGroups);
      const std::vector<int> order = sharedRows ? shared : lineOrder(rowGroups);
      if (rowColumn) {
        // With latinized rows the stacks repeat the same orders, so those of the largest stack
        // cover all: groups of 2 and 3 replicates write three lines.
        if (p_.Contiguous_by_rows == 0 || LongColumnGroupPosition(r) == largestGroupIndex_) {
          WriteOrderLine(out_, order);
        }
        // One order serves every column of the replicate.
        for (int d = 0; d < columns_; ++d) rowOrder_[static_cast<size_t>(r)][static_cast<size_t>(d)] = order;
      } else {
        rowOrder_[static_cast<size_t>(r)][static_cast<size_t>(c)] = order;
      }
    }
  }
  highestReal_ = v_;
}

// Goes from a printed position to its label: the orders give the design's replicate, column and
// row, the plot there gives the design treatment, and the map gives the printed number that
// selects the label. Every index is checked first, and on false the caller's label is left
// unchanged.
bool DesignWriter::PlotLabel(int r, int i, int c, std::string* label) const {
  auto valid = [](int oneBased, size_t count) { return oneBased >= 1 && static_cast<size_t>(oneBased) <= count; };
  if (r < 0 || static_cast<size_t>(r) >= replicateOrder_.size()) return false;
  const int rep = replicateOrder_[static_cast<size_t>(r)];
  const std::vector<int>& columns = columnOrder_[static_cast<size_t>(r)];
  if (!valid(rep, static_cast<size_t>(design_.replicates)) || c < 0 || static_cast<size_t>(c) >= columns.size()) {
    return false;
  }
  const int column = columns[static_cast<size_t>(c)];
  if (!valid(column, static_cast<size_t>(design_.columns))) return false;
  const std::vector<int>& rows = rowOrder_[static_cast<size_t>(r)][static_cast<size_t>(c)];
  if (i < 0 || static_cast<size_t>(i) >= rows.size() || !valid(rows[static_cast<size_t>(i)], static_cast<size_t>(design_.rows))) {
    return false;
  }
  const int t = design_.at(rep - 1, rows[static_cast<size_t>(i)] - 1, column - 1);
  // Codes from v_ upwards are fillers: with 10 treatments in blocks of 4 and 3, codes 10 and 11
  // mark empty plots.
  if (t < 0 || t >= highestReal_ || t >= v_) return false;
  const int printed = randomised_ ? treatmentMap_[static_cast<size_t>(t)] : t + 1;
  if (!valid(printed, labels_.size())) return false;
  *label = labels_[static_cast<size_t>(printed - 1)];
  return true;
}

// An interrupt may leave this table incomplete; WriteRandomisedDesign then drops the whole text.
void DesignWriter::WriteListing() {
  const int w = LabelWidth();
  const int factors = p_.NumberOfFactors;
  const bool rowColumn = p_.DesignType == 1;
  const bool separateGroups = randomised_ && p_.NumberOfLongColumnGroups >= 2;
  std::string label;
  for (int r = 0; r < replicates_ && !InterruptPending(); ++r) {
    if (separateGroups && r > 0 && StartsLongColumnGroup(r)) {
      out_ += "\n";
      AppendDashes(out_, w * columns_ + 2);
    }
    out_ += p_.Resolvable == 2 ? "\n loc " : "\n rep ";
    AppendRightAligned(out_, r + 1, 2);
    out_ += " ";
    AppendDashes(out_, w * columns_);
    out_ += rowColumn ? " column  " : " block   ";
    // The first number has a narrower field, which puts it near the middle of a wide cell: with
    // two factors it ends at character 14, while its cell covers 9 to 17.
    for (int c = 0; c < columns_; ++c) AppendRightAligned(out_, c + 1, c == 0 ? factors * 2 + 1 : w);
    out_ += rowColumn ? "\n row   +" : "\n plot  +";
    AppendDashes(out_, w * columns_);
    for (int i = 0; i < rows_ && !InterruptPending(); ++i) {
      AppendRightAligned(out_, i + 1, 4);
      out_ += "   |";
      for (int c = 0; c < columns_; ++c) {
        if (PlotLabel(r, i, c, &label)) {
          AppendLabel(out_, label, w);
        } else {
          // An empty plot still takes its full width, or the labels to its right would shift.
          out_.append(static_cast<size_t>(w), ' ');
        }
      }
      out_ += "\n";
    }
  }
  out_ += "\n\n\n";
}

// The caller's table must have a cell for every randomisation, replicate, row and column printed
// here. Cells of empty plots are not written, so they keep what the caller put there.
void DesignWriter::FillPlotLabels(int a, char***** plotLabels) const {
  if (!plotLabels) return;
  const size_t limit = static_cast<size_t>(LabelWidth());
  std::string label;
  for (int r = 0; r < replicates_; ++r) {
    for (int i = 0; i < rows_ && !InterruptPending(); ++i) {
      for (int c = 0; c < columns_; ++c) {
        if (!PlotLabel(r, i, c, &label)) continue;
        // Checked before the copy, which also writes the terminating zero: a cell holds one
        // character more than the limit.
        if (label.size() > limit) {
          if (randomised_) FatalExit(456, "r456: Memory overrun detected");
          FatalExit(464, "r463: Memory overrun detected");
        }
        char* cell = plotLabels[a][r][i][c];
        std::memcpy(cell, label.c_str(), label.size() + 1);
      }
    }
  }
}

void DesignWriter::WriteDesignLog(int v) {
  // A Ctrl-C during the log's recount of the efficiency factor is taken by
  // it and ends only the recount: the log gives the search's figure and the
  // design is still written. After a run the user stopped the recount stops
  // at its first look.
  WorkPoll recountPoll([] {
    // Tested first, so a run already stopped ends the recount without taking a pending interrupt
    // or setting g_RecountInterrupted.
    if (g_RunStopped) return false;
    if (!TakeInterrupt()) return true;
    g_RecountInterrupted = 1;
    return false;
  });
  AppendDesignLog(out_, p_, v, design_, g_DesignResults, &recountPoll);
}

void DesignWriter::WriteRandomisation(int a, char***** plotLabels) {
  if (p_.RandomisedDesign) {
    AppendFormat(out_, "\nRandomization %d\n\n", a + 1);
  } else {
    out_ += "\nNon-randomized design\n\n";
  }
  PrepareListing();
  LoadLevelLabels();
  if (p_.RandomisedDesign) RandomiseDesign();
  WriteListing();
  // The next seed is the draw that follows this randomisation. As it is logged with the next
  // listing, a single run started from it reproduces that listing.
  p_.Seed_randomization = Rand();
  FillPlotLabels(a, plotLabels);
}

bool DesignWriter::WriteRandomisedDesign(char***** plotLabels) {
  logPath_ = BoundedPath(p_.DesignLogFile);
  levelsPath_ = BoundedPath(p_.DesignLevelsInputFile);
  Normalise();
  CopyOutputDesign();
  ReadLevelsFlag();
  out_.clear();
  // Written before the loop, because randomising changes the seed and, for partially replicated
  // designs, the nested groups in p_, which the log reads.
  WriteDesignLog(v_);
  for (int a = 0; a < p_.NumberOfRandomisations && !InterruptPending(); ++a) WriteRandomisation(a, plotLabels);
  // The long loops stop early on an interrupt; what they made is dropped.
  if (InterruptPending()) {
    std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", kWritingInterrupted);
    return false;
  }
  return AppendToLog();
}

bool DesignWriter::AppendToLog() const {
  // Opened only now, so an interrupted or failed run leaves no trace in it.
  std::FILE* file = std::fopen(logPath_.c_str(), "a");
  if (!file) {
    std::printf("Cannot find file %s\n", logPath_.c_str());
    std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "Cannot find file %s", logPath_.c_str());
    return false;
  }
  struct stat before;
  // Only a regular file has a length to go back to, so for a device or a pipe nothing is taken
  // back.
  const bool sized = fstat(fileno(file), &before) == 0 && S_ISREG(before.st_mode);
  const bool written = std::fwrite(out_.data(), 1, out_.size(), file) == out_.size();
  // Flushing brings out a write error that buffering would hide, while the file is still open and
  // can be shortened.
  const bool flushed = std::fflush(file) == 0;
  if (!(written && flushed) && sized) {
    // A short write (a full disk) takes back what it appended; should that
    // fail too, the call still fails.
    const int truncated = ftruncate(fileno(file), before.st_size);
    static_cast<void>(truncated);
  }
  // Closing can report an error of its own, so success needs the write, the flush and the close.
  const bool closed = std::fclose(file) == 0;
  if (written && flushed && closed) return true;
  std::printf("Cannot write file %s\n", logPath_.c_str());
  std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "Cannot write file %s", logPath_.c_str());
  return false;
}

bool ListingOutputWriter::Write(const DesignParameters& parameters, PlotLabelTable labels,
                                std::string& failureText) const {
  DesignWriter writer(parameters);
  if (writer.WriteRandomisedDesign(labels)) return true;
  // Every path on which WriteRandomisedDesign returns false has put its reason in this buffer.
  failureText = g_MessageBuffer;
  return false;
}

bool ListingOutputWriter::CanWrite(const DesignParameters& parameters,
                                   std::string& failureText) const {
  const std::string path = BoundedPath(parameters.DesignLogFile);
  // An empty refusal text means that the log can be appended to.
  failureText = ProbeRefusalText(ProbeAppend(path), "Design log " + path, "appending");
  return failureText.empty();
}

}  // namespace orv
