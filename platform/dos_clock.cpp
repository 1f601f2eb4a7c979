// The DOS date and time (AH=2Ah, AH=2Ch): MachineConfig::startClock plus the
// machine's clock, and the packed form of directory entries (time: hour << 11
// | minute << 5 | second / 2; date: (year - 1980) << 9 | month << 5 | day).
// DOS keeps local time and knows no zones; host time stamps are taken in UTC
// both ways, so a file stamped by DOS reads back with the same date and time
// whatever the host's zone.
#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_drives.h"
#include "platform/machine.h"

namespace pc::dos {
namespace {

struct Civil {
    int64_t year = 1970;
    int month = 1;
    int day = 1;
};

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Civil CivilFromDays(int64_t days) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    Civil result;
    result.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    result.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    result.year = yearOfEra + era * 400 + (result.month <= 2 ? 1 : 0);
    return result;
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
    return value / divisor - ((value % divisor != 0 && (value < 0) != (divisor < 0)) ? 1 : 0);
}

// DOS directory entries hold 1980 to 2107.
int64_t ClampToDosRange(int64_t seconds) {
    constexpr int64_t kFirst = 315532800;     // 1980-01-01 00:00:00
    constexpr int64_t kLast = 4354819199;     // 2107-12-31 23:59:59
    return std::clamp(seconds, kFirst, kLast);
}

}  // namespace

int64_t DosNowSeconds() {
    const DateTime& start = Config().startClock;
    int64_t seconds = DaysFromCivil(start.year, start.month, start.day) * 86400 + start.hour * 3600 +
                      start.minute * 60 + start.second;
    return seconds + static_cast<int64_t>(NowMicroseconds() / 1000000);
}

uint16_t PackedTime(int64_t seconds) {
    int64_t ofDay = ClampToDosRange(seconds) - FloorDiv(ClampToDosRange(seconds), 86400) * 86400;
    int hour = static_cast<int>(ofDay / 3600);
    int minute = static_cast<int>(ofDay / 60 % 60);
    int second = static_cast<int>(ofDay % 60);
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

uint16_t PackedDate(int64_t seconds) {
    Civil date = CivilFromDays(FloorDiv(ClampToDosRange(seconds), 86400));
    return static_cast<uint16_t>((date.year - 1980) << 9 | date.month << 5 | date.day);
}

}  // namespace pc::dos

namespace pc {

DosDate DosGetDate() {
    int64_t days = dos::FloorDiv(dos::DosNowSeconds(), 86400);
    dos::Civil civil = dos::CivilFromDays(days);
    DosDate result;
    result.year = static_cast<uint16_t>(civil.year);
    result.month = static_cast<uint8_t>(civil.month);
    result.day = static_cast<uint8_t>(civil.day);
    // 1970-01-01 was a Thursday.
    result.weekday = static_cast<uint8_t>((days % 7 + 7 + 4) % 7);
    return result;
}

DosTime DosGetTime() {
    int64_t seconds = dos::DosNowSeconds();
    int64_t ofDay = seconds - dos::FloorDiv(seconds, 86400) * 86400;
    DosTime result;
    result.hour = static_cast<uint8_t>(ofDay / 3600);
    result.minute = static_cast<uint8_t>(ofDay / 60 % 60);
    result.second = static_cast<uint8_t>(ofDay % 60);
    result.hundredths = static_cast<uint8_t>(NowMicroseconds() / 10000 % 100);
    return result;
}

}  // namespace pc
