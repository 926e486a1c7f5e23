// The test programs' operator new (support/faultnew.cpp) follows the allocation service's fault
// plan; while an object of this type lives, the test's own allocations (a screen it keeps, a
// message it builds) are neither counted nor refused.
#pragma once

class RuntimeFaultsPaused {
 public:
  RuntimeFaultsPaused();
  ~RuntimeFaultsPaused();
  RuntimeFaultsPaused(const RuntimeFaultsPaused&) = delete;
  RuntimeFaultsPaused& operator=(const RuntimeFaultsPaused&) = delete;
};
