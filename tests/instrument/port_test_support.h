#pragma once

#include <gtest/gtest.h>

#include <string>

#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/message_sink.h"

// Simulated bridges on a virtual clock, with the program-wide port settings reset before and
// after each test and the error box recorded.
class PortTest : public ::testing::Test {
protected:
    PortTest() {
        UsbPorts().Reset();
        UsbPorts().messageSink = &messages;
    }
    ~PortTest() override { UsbPorts().Reset(); }

    platform::SimulatedFtdiDevice& AddBridge(const std::string& serial) {
        platform::SimulatedFtdiInfo info;
        info.serialNumber = serial;
        return d2xx.AddDevice(info);
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const platform::Message& message : messages.Messages()) texts.push_back(message.text);
        return texts;
    }

    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    platform::RecordingMessageSink messages;
};
