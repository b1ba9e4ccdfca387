/*
 * Sets the starting run options through the class's own setters.
 */
#include "frame/api/user_env_core.h"

namespace QEL {

UserEnvCore::UserEnvCore() {
  SetInteractiveMode(0);
  SetShowProgress(1);
  SetTimeStage1(0.1);
  SetTimeStage2(0.1);
  SetTimeSpatial(2.0);
}

}  // namespace QEL
