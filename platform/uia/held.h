// A provider interface held for one scope: the reference a call handed out
// is released when the scope ends.
#pragma once

namespace uia {

template <class Interface>
struct Held {
  Interface* pointer = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (pointer) pointer->Release();
  }
};

}  // namespace uia
