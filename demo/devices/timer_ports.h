// The 8253 timer's ports and the control words demo writes to them.
#pragma once

#include <cstdint>

constexpr uint16_t timer_data = 0x40;     // channel 0's count
constexpr uint16_t timer_control = 0x43;  // the control word
constexpr uint8_t latch_channel0 = 0x00;  // latch channel 0's count for reading
constexpr uint8_t rate_generator_lsb_msb = 0x34;  // channel 0, mode 2, low byte then high byte
constexpr uint8_t square_wave_lsb_msb = 0x36;     // channel 0, mode 3, low byte then high byte
