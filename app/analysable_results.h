#pragma once

#include <cstdint>
#include <string>

#include "app/tool_windows.h"

class TD_result;
namespace platform {
class IMessageSink;
}

// Which results an analysis window can read. The menu offers a window for whole method groups,
// but some techniques of a group record something else than the window reads (the corrosion
// rate monitor stores Rp against time in a corrosion result); such a window would compute
// plain nonsense from them.

// Empty when `window` can analyse a result of technique (group, technique) as a result's
// "Method" and "Technique" hold them, or when the window reads any result; otherwise the
// message that says why not and which results to choose.
std::string RefusedResultText(ToolWindow window, std::int32_t group, std::int32_t technique);

// True, after a warning through `messages`, when `window` cannot analyse `result`. A result
// without points is left to the window.
bool TellIfUnanalysable(ToolWindow window, TD_result& result, platform::IMessageSink& messages);
