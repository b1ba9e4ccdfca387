#pragma once
// Every library entry switches to the library's module state and restores the
// caller's on the way out. On this platform there is no module state to switch;
// the guard keeps the entry points' shape and does nothing.
namespace orv {

class ModuleStateGuard {
 public:
  ModuleStateGuard() = default;
  ModuleStateGuard(const ModuleStateGuard&) = delete;
  ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;
};

}  // namespace orv
