// Helpers shared by the kernel run and the IC step.
#pragma once

struct tv_instance;

// Clears the kernel's error flag and text.
void tv_ic_clear_error(tv_instance* kernel);
// Zeroes the kernel's memory and copies the program's data image into it.
void tv_ic_load_image(tv_instance* kernel);
