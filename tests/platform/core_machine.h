// A freshly powered-on machine in virtual time, without a front-end, whose
// trace lines are collected as "<microseconds> <text>".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"

namespace core_test {

class CoreMachine : public testing::Test {
protected:
    void SetUp() override { PowerOn(pc::MachineConfig{}); }
    void TearDown() override {
        pc::SetTraceSink(nullptr);
        pc::AttachHost(nullptr);
    }

    void PowerOn(const pc::MachineConfig& config) {
        pc::AttachHost(nullptr);
        pc::ResetMachine(config);
        trace.clear();
        pc::SetTraceSink([this](uint64_t us, std::string_view text) {
            trace.push_back(std::to_string(us) + " " + std::string(text));
        });
    }

    std::vector<std::string> trace;
};

}  // namespace core_test
