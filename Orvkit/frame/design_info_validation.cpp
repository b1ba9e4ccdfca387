#include "frame/design_info.h"

// Stands in until the parameter check supplies the real ValidateParameters,
// whose definition replaces this one at link time: nothing is checked, so
// nothing is accepted.
__attribute__((weak)) bool QEL::DesignInfo::ValidateParameters() {
  RecordError(1, "%s", "Parameter validation is not available");
  return false;
}
