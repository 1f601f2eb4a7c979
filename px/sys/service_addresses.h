// The addresses registered at start-up, shared by the service files.
#pragma once

#include <cstdint>

namespace px {

struct ServiceAddressRecord {
    uint8_t* renderBuffer = nullptr;
    uint16_t* speed = nullptr;
    uint16_t* displayMode = nullptr;
    uint8_t* memoryError = nullptr;
};
ServiceAddressRecord& ServiceAddresses();

}  // namespace px
