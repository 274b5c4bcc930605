// A test fault hook: forces the next result of one of the drawing layer's
// operations, so that callers' recovery paths (re-creating a target after a
// lost device, skipping a busy present) can be tested. Process-wide and
// thread-safe; each forced result is used once.
#pragma once

#include "platform/d2d/types.h"

namespace d2d::testing {

enum class FaultPoint {
  kEndDraw,             // DeviceContext::EndDraw
  kPresent,             // SwapChain::Present
  kCreateSwapChain,     // DxgiFactory::CreateSwapChainForHwnd
  kCreateBitmap,        // DeviceContext::CreateBitmap and CreateBitmapFromDxgiSurface
  kAddSprites,          // SpriteBatch::AddSprites
  kCreatePathGeometry,  // Factory::CreatePathGeometry
};

void ForceNextResult(FaultPoint point, HRESULT result);
void ClearForcedResults();

// For the layer itself: takes the forced result of a point, if any
// (S_OK when none is pending, so a caller tests FAILED()).
HRESULT TakeForcedResult(FaultPoint point);

}  // namespace d2d::testing
