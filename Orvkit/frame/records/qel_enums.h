#pragma once
// Settings of the library-wide log and of the answer-file layout.

// Both carry int as their underlying type, so any int a host passes is a
// value of the enumeration (the unknown ones change nothing).

// Applied by SetLogOption; the options add to what earlier options set.
enum ELogOption : int {
  eLogOff = 0,              // clears the debugger, console and reserved flags
  eLogConsole = 1,          // echo log lines to standard output
  eLogReserved = 2,         // the reserved flag
  eLogUnchanged = 3,        // nothing
  eLogConsoleReserved = 4,  // console echo and the reserved flag
};

// 1 selects the compact answer-file layout.
enum EReportMode : int {
  eReportFull = 0,
  eReportCompact = 1,
};
