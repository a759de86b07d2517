#pragma once

#include <string>
#include <vector>

#include "app/options_mapper.h"

namespace app_test {

// Records what the options dialog sends, in order.
class RecordingOptionsInstrument : public IOptionsInstrument {
public:
    void SynchronizePublicOptions() override { sent.push_back("synchronize 3"); }
    void SetBoosterDefault() override { sent.push_back("booster defaults"); }
    void WriteFactoryOptions() override { sent.push_back("factory options"); }
    std::vector<std::string> sent;
};

}  // namespace app_test
