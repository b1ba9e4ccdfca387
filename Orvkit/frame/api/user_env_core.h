#pragma once
// The run options of a design object: interactive mode, progress display and
// the stage time limits (0, 1, 0.1, 0.1 and 2.0 minutes when made).
#include "frame/api/qel_core.h"
#include "frame/api/qel_interfaces.h"
#include "frame/records/run_options.h"

namespace QEL {

class UserEnvCore : public RunOptions, public IUserEnv, public QELCore {
 public:
  UserEnvCore();

  ICommon* GetCommon() override { return m_pCommon; }
  void SetInteractiveMode(int value) override { bInteractiveMode = value; }
  void SetShowProgress(int value) override { bShowProgress = value; }
  void SetTimeStage1(double minutes) override { fTimeStage1 = minutes; }
  void SetTimeStage2(double minutes) override { fTimeStage2 = minutes; }
  void SetTimeSpatial(double minutes) override { fTimeSpatial = minutes; }
  int GetInteractiveMode() override { return bInteractiveMode; }
  int GetShowProgress() override { return bShowProgress; }
  double GetTimeStage1() override { return fTimeStage1; }
  double GetTimeStage2() override { return fTimeStage2; }
  double GetTimeSpatial() override { return fTimeSpatial; }

  // The option record as the run windows receive it.
  const RunOptions& Options() const { return *this; }
};

}  // namespace QEL
