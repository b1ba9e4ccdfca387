/*
 * Out-of-line virtual destructors give each interface's vtable one home.
 */
#include "frame/api/qel_interfaces.h"

namespace QEL {

ICommon::~ICommon() = default;
IUserEnv::~IUserEnv() = default;
IResults::~IResults() = default;
IDesignInfo::~IDesignInfo() = default;

}  // namespace QEL
