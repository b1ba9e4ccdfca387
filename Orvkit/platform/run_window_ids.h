#pragma once
// Resource numbers of the run window's dialog template and its items.
namespace orv {

constexpr unsigned IDD_RUN_WINDOW = 140;
constexpr unsigned IDD_GHOST_DEFAULT = 8000;

constexpr int IDC_STOP = 1004;            // "Stop" / "Spatial" button
constexpr int IDC_BANNER = 1005;          // banner text
constexpr int IDC_STATUS = 1018;          // "Running" / "Optimum" / ...
constexpr int IDC_BOUND_LABEL = 1019;     // label of the bound value
constexpr int IDC_VALUE_TITLE = 1020;     // column title of the value cells
constexpr int IDC_TIME_TITLE = 1021;      // column title of the time cells
constexpr int IDC_BOUND_VALUE = 1022;     // the upper bound
constexpr int IDC_PERCENT_TITLE = 1023;   // column title of the percent cells
constexpr int IDC_STATUS_LABEL = 1172;    // "Status:"

// Cells of the four progress lines: value, percent of the bound, seconds.
constexpr int kProgressCells[4][3] = {
    {1011, 1025, 1033},
    {1013, 1029, 1037},
    {1015, 1027, 1035},
    {1017, 1031, 1039},
};

// The crossover window's status item (template 239): the terminal view
// shows its changes as it does the run window's.
constexpr int IDC_CROSSOVER_STATUS = 1243;

}  // namespace orv
