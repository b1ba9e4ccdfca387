/*
 * Sets the values that every new set of options starts with.
 */
#include "frame/records/run_options.h"

RunOptions::RunOptions()
    : bInteractiveMode(0), bShowProgress(1), fTimeStage1(2.0), fTimeStage2(2.0), fTimeSpatial(2.0) {}
