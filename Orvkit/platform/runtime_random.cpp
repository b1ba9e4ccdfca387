#include "platform/runtime_random.h"

namespace orv {
namespace detail {
uint32_t g_runtimeRandomState = 1;
}  // namespace detail
}  // namespace orv
