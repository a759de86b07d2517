#include "app/tool_windows.h"

#include <utility>

IToolWindows::~IToolWindows() = default;

void ToolWindowOpeners::SetOpener(ToolWindow window, std::function<void()> opener) {
    openers_.at(static_cast<std::size_t>(window)) = std::move(opener);
}

bool ToolWindowOpeners::Available(ToolWindow window) const {
    return static_cast<bool>(openers_.at(static_cast<std::size_t>(window)));
}

void ToolWindowOpeners::Open(ToolWindow window) {
    const auto& opener = openers_.at(static_cast<std::size_t>(window));
    if (opener) opener();
}
