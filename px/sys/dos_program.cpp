// What DOS tells a program about its start and the time: the command tail
// and the clock.
#include "platform/dos.h"
#include "platform/machine.h"
#include "px/sys/services.h"

namespace px {

uint16_t ParamCount() { return static_cast<uint16_t>(pc::CommandLine().size()); }

LineText ParamStr(uint16_t index) {
    const auto& arguments = pc::CommandLine();
    if (index == 0 || index > arguments.size()) return {};
    return LineText(arguments[index - 1]);
}

void GetDate(uint16_t& year, uint8_t& month, uint8_t& day) {
    pc::DosDate date = pc::DosGetDate();
    year = date.year;
    month = date.month;
    day = date.day;
}

void GetTime(uint8_t& hour, uint8_t& minute) {
    pc::DosTime time = pc::DosGetTime();
    hour = time.hour;
    minute = time.minute;
}

}  // namespace px
