#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/z_data.h"
#include "parameters/active_channel.h"
#include "parameters/g_parametersets.h"
#include "tests/parameters/ui/grid_test_support.h"

namespace grid_test {

// The active channel as a test sets it up: results of a main method set and a curve each, and
// a log of what was done to them and of the graph redraws, in order.
class FakeChannel : public IActiveChannel {
public:
    explicit FakeChannel(int results) {
        for (int i = 0; i < results; ++i) {
            methods.push_back(std::make_unique<Tmainmethodparameters>());
            methods.back()->RebuildIndex();
            lines.push_back(std::make_unique<TZtLine>());
        }
    }

    std::int32_t ResultCount() override { return static_cast<std::int32_t>(methods.size()); }
    std::int32_t CurrentResultIndex() override { return current; }
    Tmethodparameters& ResultMethodSet(std::int32_t i) override {
        log.push_back("method " + std::to_string(i));
        return *methods.at(static_cast<std::size_t>(i - 1));
    }
    TZtLine& ResultLine(std::int32_t i) override {
        return *lines.at(static_cast<std::size_t>(i - 1));
    }
    void RedrawResultGraph() override { log.emplace_back("result graph"); }
    void RedrawGraphs() override { log.emplace_back("graphs"); }

    // Parameter path of result i's method, its index rebuilt.
    Tmethodparameter& Param(std::int32_t i, const std::string& path) {
        Tmethodparameters& method = *methods.at(static_cast<std::size_t>(i - 1));
        method.RebuildIndex();
        return method.ParamByName(path);
    }

    std::int32_t current = 1;
    std::vector<std::unique_ptr<Tmainmethodparameters>> methods;
    std::vector<std::unique_ptr<TZtLine>> lines;
    std::vector<std::string> log;
};

// A dialog test whose active channel holds `results` results, made once the set factories
// are installed and cleared before they are reset.
template <class Dialog, int results>
class ChannelDialogTest : public MethodDialogTest<Dialog> {
protected:
    void SetUp() override {
        MethodDialogTest<Dialog>::SetUp();
        channel_ = std::make_unique<FakeChannel>(results);
        SetActiveChannel(channel_.get());
    }
    void TearDown() override {
        SetActiveChannel(nullptr);
        channel_.reset();
        MethodDialogTest<Dialog>::TearDown();
    }

    FakeChannel& channel() { return *channel_; }

private:
    std::unique_ptr<FakeChannel> channel_;
};

}  // namespace grid_test
