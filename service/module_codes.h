#pragma once

#include <cstdint>
#include <string>

// The addresses and command bytes of the modules on the instrument's module buses, and the
// texts of their replies, as the service window's "Serial outputs" tab uses them. Board numbers
// are 0..7; a number or list index outside its range throws platform::RangeError naming it.

inline constexpr std::uint8_t kBrisanePlusAddress = 5;
inline constexpr std::uint8_t kBrisanePlusTypeIIAddress = 12;
inline constexpr std::uint8_t kMiniboosterAddress = 6;
inline constexpr std::uint8_t kFemtoboosterAddress = 9;
inline constexpr std::uint8_t kCurrentInterruptAddress = 11;
// The reply of a cell-bus command that no module answered.
inline constexpr std::uint8_t kNoModuleReply = 255;

std::uint8_t ImuxAddress(int board);
std::uint8_t ItestAddress(int board);
std::uint8_t IcalAddress(int board);

// ITEST: "set input MUX" (16 items), "set output MUX" (16), "Set load" (25) with or without
// the box beside its list.
std::uint8_t ItestInputMuxCommand(int index);
std::uint8_t ItestOutputMuxCommand(int index);
std::uint8_t ItestLoadCommand(int index, bool boxChecked);
// ICAL "Set load" (17 items) with or without the box beside its list.
std::uint8_t IcalLoadCommand(int index, bool boxChecked);
// IMUX "Set channel" (0..8).
std::uint8_t ImuxChannelCommand(int channel);

// The "Response" label of the "command" group: r below 128 in decimal, else "-" and r.
std::string CommandResponseText(std::uint8_t reply);
// The "Response" label of the "command +data" group: r below 128 in decimal, else "-  -".
std::string CommandDataResponseText(std::uint8_t reply);
// The Minibooster's "Read type" label by its reply.
std::string MiniboosterTypeText(std::uint8_t reply);
// The current-interrupt module's "module exist ?" label: "present" for the reply 0.
std::string CurrentInterruptText(std::uint8_t reply);
