// The Options overlay: the Sound, Display and Play settings as a form, each
// change saved and applied at once, and the progress reset behind a
// confirmation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/screen/form.h"
#include "game/screen/screen.h"

namespace Vesk {

class Options : public Screen {
 public:
  explicit Options(Shell* shell);

  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  bool OnPointerMove(vx::Point position) override;
  bool OnPointerUp(vx::Point position, PointerButton button) override;
  void DescribeStatus(StatusInfo& status) override;
  const char* Name() const override { return "options"; }

  // Applies one form event to the settings, saving and sounding as it goes.
  void Apply(const FormEvent& event);
  // "Off", "Not playing", or the playing song as a file name.
  std::string NowPlayingText() const;
  // The name before its first '.', letters, digits and '_' only, upper-cased,
  // at most 8 characters, then ".S3M".
  static std::string SongFileName(std::string_view name);
  // The volume clamped to 0..1 as a whole percentage, right-aligned in 4.
  static std::string VolumeText(float volume);

  const Form& form() const { return form_; }
  Form& form() { return form_; }

 private:
  bool CoachingShown() const;
  void ConfirmReset();

  Form form_;
  bool sliderDragged_ = false;
};

}  // namespace Vesk
