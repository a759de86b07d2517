#pragma once

#include <utility>

namespace platform {

// Runs its function when the scope it guards is left, by return or by exception: state that
// a routine sets for its length (a busy flag, a mode) is restored on every path out.
template <typename Function>
class ScopeExit {
public:
    explicit ScopeExit(Function function) : function_(std::move(function)) {}
    ~ScopeExit() noexcept { function_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function function_;
};

}  // namespace platform
