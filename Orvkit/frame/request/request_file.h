#pragma once
// Request and answer files of the host's file interface.
//
// A request is a fixed part of whitespace-separated numbers followed by
// optional keyword lines; the answer is a status line, or the status line and
// the factor columns of the design. Everything here works on plain values so
// the design object only has to run the request and hand the columns back.
#include <functional>
#include <string>
#include <vector>

namespace orv {

// Statuses of the request path besides those of the design call.
constexpr int kStatusRequestUnreadable = 404;   // request file cannot be read
constexpr int kStatusAnswerUncreatable = 405;   // answer file cannot be created
constexpr int kStatusReplicateGroupList = 19;   // short replicate-group list
constexpr int kStatusFactorLevelList = 17;      // short factor-level list
constexpr int kStatusNestedGroupList = 24;      // short nested-group list
constexpr int kStatusNumberOutOfRange = 406;    // a number does not fit its field
constexpr int kStatusLogPathTooLong = 407;      // design-logpath word too long
constexpr int kStatusNotANumber = 408;          // a word where a number belongs

// Longest list each count may announce (what validation accepts at most).
constexpr int kMaxReplicateGroups = 100;
constexpr int kMaxTreatmentFactors = 4;
constexpr int kMaxTreatmentGroups = 100;
// A design-logpath word must be shorter than this.
constexpr size_t kMaxLogPathLength = 200;

struct StavRelRequest {
  // Fixed part, in file order.
  int bBlockDesign = 0;
  int iResolvable = 0;
  int iTreatments = 0;
  int iBlocks = 0;
  int iPlots = 0;
  int iRows = 0;
  int iColumns = 0;
  int iReplicates = 0;
  int bTwoStage = 0;
  int bAlpha = 0;
  int bCyclic = 0;
  int iLatinizedBlocks = 0;
  int iLatinizedRows = 0;
  int iLatinizedColumns = 0;
  int iReplicateGroups = 0;
  std::vector<int> ReplicateGroupSizes;  // read only when the count is > 1
  int iTreatmentFactors = 0;
  std::vector<int> FactorLevels;
  int iTreatmentGroups = 0;
  std::vector<int> TreatmentGroupSizes;
  int iSeedRandomization = 0;
  int bShowProgress = 0;
  double fTimeStage1 = 0.0;
  double fTimeStage2 = 0.0;

  // Keyword lines.
  bool hasLogPath = false;
  std::string designLogPath;
  int iSeedAnnealing = 0;  // iSeedRandomization unless "seed-annealing" gives one
  int iNumberOfLocations = 0;
  int iUnitsPerLocation = 0;
  double fUnitsPerBlock = 0.0;
  int iBlocksizeReplicatedTreatments = 0;
  // Row-column, row, column, main factorial, interaction factorial.
  double weights[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  bool weightsGiven = false;  // one complete "weights" line was read
  bool hasServiceMode = false;
  bool serviceMode = false;
  bool hasInteractiveMode = false;
  int interactiveMode = 0;
  // This project's addition "spatial TYPE DECAY MINUTES": a spatial stage
  // (bSpatial 1) with its model, decay factor and time limit.
  int bSpatial = 0;
  int iSpatialType = 0;
  double fSpatialDecayFactor = 0.0;
  double fTimeSpatial = 0.0;

  // Why parsing failed: the trace text of the failure (empty on success).
  std::string failureText;
  // Lines that start with a word but no keyword, skipped: one warning each
  // ("line 9: unknown keyword 'spatail' ignored"); a request laid out one
  // group to a line whose sizes line or a list line does not hold what it
  // needs ("line 2 holds 5 numbers where the sizes line needs 6 ...",
  // "line 5 holds 2 numbers where the replicate-group line needs 3 ...");
  // and a request whose numbers end early ("the request ends on line 2
  // after iReplicates: the 13 fields after it count as 0 (...)", or "the
  // request file is empty: ...").
  std::vector<std::string> warnings;
};

// Reads the fixed part. Fields are scanned in order; fields missing at the
// end of the text keep 0, with a warning that names the line where the
// numbers end and those fields. A word that is not a whole number where one
// belongs ("7.0", "1e3", any other word), or not a number in a time field,
// gives kStatusNotANumber, its text naming the line, the word (bytes that
// are not printable as \xNN, a leading UTF-8 byte-order mark named) and the
// field. A short list (a value missing or no whole number, or a list
// announced longer than validation allows) gives its status 19, 17 or 24; a
// number too large for its field gives kStatusNumberOutOfRange, its text
// naming the line, the number and the field. A request laid out one group to
// a line, as the README shows it, whose sizes line or one list line (a count
// with its values) does not hold what it needs gets a warning that names the
// line (it is read as before). Returns 0 when the fixed part was read.
int ParseFixedPart(const std::string& text, StavRelRequest& request);

// Applies the keyword lines. Each line is matched in this order, keyword at
// the very start of the line and a whole word (followed by a blank or the
// end of the line): design-logpath, seed-annealing, p-rep, weights (only
// until one complete line was seen), activateservicemode,
// activateinteractivemode, and this project's spatial line. The last line of
// a kind wins; for weights the first complete one. A short p-rep or weights
// line sets the values it holds; the others keep theirs; numbers missing
// from a spatial line count as 0. A word that is no number on a number line is
// refused as in the fixed part. A line that starts with any other word (a
// keyword with more letters behind it too, or a keyword after blanks) is
// skipped with a warning in
// request.warnings. Sets iSeedAnnealing from iSeedRandomization
// first. Returns 0, kStatusLogPathTooLong, kStatusNotANumber or
// kStatusNumberOutOfRange.
int ApplyKeywordLines(const std::string& text, StavRelRequest& request);

// The factor columns of a found design, as the design call hands them out.
struct AnswerColumns {
  int numberOfPlots = 0;
  int* replicate = nullptr;
  int* plot = nullptr;
  int* block = nullptr;
  int* row = nullptr;
  int* column = nullptr;
  int numberOfTreatmentValues = 0;
  int* treatment = nullptr;
};

// Receives every piece of answer text written by the integer-list layout
// and the list titles, for the console trace.
struct AnswerTrace {
  std::function<void(const std::string&)> text;   // a piece of list text
  std::function<void(const std::string&)> title;  // a list title line
};

// The integer-list layout: "%6d " per value (placeholder text in place of
// placeholderValue when a placeholder is given), "\n" after every sixth value
// and after the last one.
std::string WriteIntList(const int* values, int count, const char* placeholder,
                          int placeholderValue, const AnswerTrace* trace = nullptr);

// "%d 0 0 0\n".
std::string FormatFailureAnswer(int status);

// The success answer. reportMode 1 is the compact layout of the treatment
// values; every other value writes one value to a line.
std::string FormatSuccessAnswer(const StavRelRequest& request, const AnswerColumns& columns,
                                int reportMode, const AnswerTrace* trace = nullptr);

// Reads a whole file. False when it cannot be opened or read (a folder
// included), errno then giving the system's reason.
bool ReadWholeFile(const std::string& path, std::string& text);

}  // namespace orv
