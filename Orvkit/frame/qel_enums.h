#pragma once
// Settings of the library-wide log and of the answer-file layout.

// Applied by SetLogOption; the options add to what earlier options set.
enum ELogOption {
  eLogOff = 0,              // clears the debugger, console and reserved flags
  eLogConsole = 1,          // echo log lines to standard output
  eLogReserved = 2,         // the reserved flag
  eLogUnchanged = 3,        // nothing
  eLogConsoleReserved = 4,  // console echo and the reserved flag
};

// 1 selects the compact answer-file layout.
enum EReportMode {
  eReportFull = 0,
  eReportCompact = 1,
};
