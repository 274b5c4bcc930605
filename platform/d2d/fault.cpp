// The forced results of the test fault hook, one pending result per point.
#include "platform/d2d/fault.h"

#include <mutex>

namespace d2d::testing {
namespace {

// Keeps one pending HRESULT per fault point behind a single mutex, with the enumerator's value as
// the array index, so kPoints must cover every FaultPoint or the arrays are overrun.
constexpr int kPoints = 6;

struct Pending {
  std::mutex mutex;
  bool set[kPoints] = {};
  HRESULT result[kPoints] = {};
};

Pending& State() {
  static Pending pending;
  return pending;
}

}  // namespace

void ForceNextResult(FaultPoint point, HRESULT result) {
  Pending& p = State();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.set[static_cast<int>(point)] = true;
  p.result[static_cast<int>(point)] = result;
}

void ClearForcedResults() {
  Pending& p = State();
  std::lock_guard<std::mutex> lock(p.mutex);
  for (bool& s : p.set) s = false;
}

HRESULT TakeForcedResult(FaultPoint point) {
  Pending& p = State();
  std::lock_guard<std::mutex> lock(p.mutex);
  const int i = static_cast<int>(point);
  // The flag marks a result as pending; clearing it makes the next call return S_OK.
  if (!p.set[i]) return S_OK;
  p.set[i] = false;
  return p.result[i];
}

}  // namespace d2d::testing
