#pragma once
// Run options of a design request, copied into every run window.
struct RunOptions {
  // The class-wide defaults: not interactive, progress shown, 2.0 minutes per
  // stage. The design object's options start from their own defaults instead
  // (UserEnvCore), and the driver overwrites a window's copy before it runs.
  RunOptions();

  int bInteractiveMode;  // 1: message boxes shown, window visible, no time limits
  int bShowProgress;     // 1: the run window shows its progress lines
  double fTimeStage1;    // minutes
  double fTimeStage2;    // minutes
  double fTimeSpatial;   // minutes
};
