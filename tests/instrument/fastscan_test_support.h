#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program_folder.h"
#include "platform/shared_library.h"

// The scripted board library the tests build (tests/support/fake_fastscan), loaded for real
// from its folder beside the test programs; its scripting exports come from the same loaded
// library as the program's calls. GUI thread only.
class FakeBoard {
public:
    static std::filesystem::path Path() {
        return platform::ExecutableFolder() / "fastscan_board" / "libFastscan.so";
    }
    static std::filesystem::path PartialPath() {
        return platform::ExecutableFolder() / "fastscan_board_partial" / "libFastscan.so";
    }

    FakeBoard() : library_(Path()) {
        if (!library_.Loaded()) ADD_FAILURE() << library_.Error();
        Call<void (*)()>("FakeFastscan_Reset")();
    }
    ~FakeBoard() { Call<void (*)()>("FakeFastscan_Reset")(); }

    void SetOpenResult(std::int32_t result) {
        Call<void (*)(std::int32_t)>("FakeFastscan_SetOpenResult")(result);
    }
    void SetEchoOnArm(bool on) { Call<void (*)(std::int32_t)>("FakeFastscan_SetEchoOnArm")(on); }
    void QueueBuffer(const std::vector<std::uint8_t>& bytes) {
        Call<void (*)(const std::uint8_t*, std::int32_t)>("FakeFastscan_QueueBuffer")(
            bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    void QueueBackwardBuffer() { Call<void (*)()>("FakeFastscan_QueueBackwardBuffer")(); }
    // The calls so far, one line each ("SetAverageMode 5").
    std::vector<std::string> Calls() {
        const auto log = Call<std::int32_t (*)(char*, std::int32_t)>("FakeFastscan_CallLog");
        std::string text(static_cast<std::size_t>(log(nullptr, 0)) + 1, '\0');
        log(text.data(), static_cast<std::int32_t>(text.size()));
        text.pop_back();
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    template <typename Function>
    Function Call(const char* name) {
        return reinterpret_cast<Function>(library_.Symbol(name));
    }

    platform::SharedLibrary library_;
};
