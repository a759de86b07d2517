/*
 * Stands in for the program behind the remote commands, so that a test can see what a command
 * asked for and decide what it gets back. Calls that change something go into one list as text, in
 * the order they arrive, and most of them pass through Call, which joins the name and its
 * arguments. Plain readings are answered from the fields or from fixed values and leave no entry.
 * Offsets are the exception that does both: setting one is recorded and also stored for a later
 * reading.
 */
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "remote/command_host.h"

// A command host that records every call as text ("SetPotential 0.5") and answers from its
// fields. Messages sent to the routed sink while a command runs are recorded as "Modeless ...".
class FakeCommandHost : public remote::ICommandHost {
public:
    // Grows until the test clears it. Tests compare the whole list, so an extra, missing or
    // misplaced call shows up.
    std::vector<std::string> calls;
    // Not owned. Null unless a command is running, and set by RouteMessages, which is not
    // recorded.
    platform::IMessageSink* routed = nullptr;
    std::optional<remote::PresentValues> present;
    std::vector<std::vector<remote::ResultPoint>> results;  // result n is results[n - 1]
    std::size_t current = 1;                                // the current result's number
    std::map<int, std::uint16_t> offsets;
    // Called inside SetPotential, to act as the program would while a command runs.
    std::function<void()> duringSetPotential;

    void RouteMessages(platform::IMessageSink* sink) override { routed = sink; }
    // The kind of message is dropped, so the lists compare only its text.
    void ShowModeless(platform::MessageKind, std::string_view text) override {
        calls.push_back("Modeless " + std::string(text));
    }
    void ShowPage(remote::HostPage page) override {
        calls.push_back(page == remote::HostPage::Method ? "Page method" : "Page direct");
    }
    void SetCellOn(bool on) override { Call("SetCellOn", on); }
    void Connect(bool on) override { Call("Connect", on); }
    std::int32_t CellStatus() override { return 0x104; }
    void SetCurrentRange(std::uint8_t code) override { Call("SetCurrentRange", code); }
    void SetConnectionMode(int index) override { Call("SetConnectionMode", index); }
    std::optional<std::size_t> ResultPointCount(std::uint16_t result) override {
        // Result 0 stands for the current one. Numbers start at 1, so n equal to results.size() is
        // still valid, and a current of 0 gives no count.
        const std::size_t n = result == 0 ? current : result;
        if (n < 1 || n > results.size()) return std::nullopt;
        return results[n - 1].size();
    }
    remote::ResultPoint PointOfResult(std::uint16_t result, std::size_t point) override {
        // The result must exist, so ask ResultPointCount first. Points count from 1; at() throws
        // for point 0, where the subtraction wraps around, and for one past the end.
        return results[(result == 0 ? current : result) - 1].at(point - 1);
    }
    void SetBistatMode(bool scanning) override { Call("SetBistatMode", scanning); }
    void SetFilter(int index) override { Call("SetFilter", index); }
    void SetStability(int index) override { Call("SetStability", index); }
    void SetWe2CurrentRange(int index) override { Call("SetWe2CurrentRange", index); }
    std::optional<remote::PresentValues> ReadPresentValues() override { return present; }
    void SetPotential(double volts) override {
        // Recorded before the hook runs, so messages raised by the hook come after "SetPotential"
        // in the list.
        Call("SetPotential", volts);
        if (duringSetPotential) duringSetPotential();
    }
    void SetCurrent(double amperes) override { Call("SetCurrent", amperes); }
    void SetWe2Potential(double volts) override { Call("SetWe2Potential", volts); }
    bool ReadTrace(remote::TraceSignal, std::uint16_t count, std::uint16_t intervalUnits,
                   std::span<double> values) override {
        calls.push_back("ReadTrace " + platform::IntToStr(count) + " " +
                        platform::IntToStr(intervalUnits));
        // Fills as many values as the span has room for, not as many as count says: 1e-6, 2e-6,
        // 3e-6 and so on, so each sample tells its position.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1e-6 * (i + 1);
        return true;
    }
    std::pair<std::uint16_t, std::uint16_t> ReadAnalogInput(int input) override {
        Call("ReadAnalogInput", input);
        // The two words differ, so a test can tell which of them a channel was read from. The
        // second is a fifth of 65535.
        return {65535, 13107};
    }
    void SetDac(int dac, double volts) override { Call("SetDac", dac, volts); }
    void SetDigitalOutputs(std::uint8_t mask) override { Call("SetDigitalOutputs", mask); }
    void SetMuxChannel(int channel) override { Call("SetMuxChannel", channel); }
    int ReadDigitalInputs() override { return 2; }
    void SetAcFrequency(double hertz) override { Call("SetAcFrequency", hertz); }
    void SetAcAmplitude(double volts) override { Call("SetAcAmplitude", volts); }
    void SetMethodParameter(const std::string& name, const std::string& value) override {
        calls.push_back("SetMethodParameter " + name + "=" + value);
    }
    void LoadMethod(const std::filesystem::path& file) override {
        calls.push_back("LoadMethod " + file.string());
    }
    void SaveMethod(const std::filesystem::path& file) override {
        calls.push_back("SaveMethod " + file.string());
    }
    void SaveData(const std::filesystem::path& file) override {
        calls.push_back("SaveData " + file.string());
    }
    void StartMethod() override { calls.push_back("StartMethod"); }
    void Abort() override { calls.push_back("Abort"); }
    void SetElectrodeOffset(int electrode, std::uint16_t code) override {
        Call("SetElectrodeOffset", electrode, code);
        offsets[electrode] = code;
    }
    // The map adds a 0 for an electrode that was never set, so such an electrode reads as code 0.
    std::uint16_t ElectrodeOffset(int electrode) override { return offsets[electrode]; }
    std::array<double, 32> ReadElectrodeCurrents() override {
        std::array<double, 32> currents{};
        // Only the last current differs from 0, so a copy that stops short is noticed.
        currents[31] = -3e-9;
        return currents;
    }
    void SetIdleSampling(bool on) override { Call("SetIdleSampling", on); }
    void SelectModuleChannel(int channel) override { Call("SelectModuleChannel", channel); }

private:
    // The argument's type picks the overload: a bool gives "on" or "off", integers give digits,
    // and a double takes the form FloatToStr gives it, which expected lists must match, as in
    // "SetPotential -0.5".
    static std::string Text(bool v) { return v ? "on" : "off"; }
    static std::string Text(int v) { return platform::IntToStr(v); }
    static std::string Text(std::uint8_t v) { return platform::IntToStr(v); }
    static std::string Text(std::uint16_t v) { return platform::IntToStr(v); }
    static std::string Text(double v) { return platform::FloatToStr(v); }
    template <typename... Args>
    void Call(const char* name, Args... args) {
        // The fold adds the arguments from left to right, each after a space: electrode 3 with
        // code 0 gives "SetElectrodeOffset 3 0".
        std::string text = name;
        ((text += " " + Text(args)), ...);
        calls.push_back(text);
    }
};
