// What the service files share: the addresses registered at start-up, and
// the count of idle calls (the moments at which input may have arrived).
#pragma once

#include <cstdint>

namespace px {

struct ServiceAddressRecord {
    uint8_t* renderBuffer = nullptr;
    uint8_t* memoryError = nullptr;
};
ServiceAddressRecord& ServiceAddresses();
uint32_t IdleCalls();

}  // namespace px
