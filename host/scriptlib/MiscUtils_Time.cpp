// MiscUtils: calendar date-times, Unix time stamps and delayed calls.
#include "host/scriptlib/MiscUtils.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>

#include "engine/core/Component.h"
#include "host/Messages.h"
#include "host/scriptlib/WaitForUtils.h"

namespace korva::host {

// Calendar arithmetic (proleptic Gregorian, day 0 = 1970-01-01).

namespace {

// Plain division rounds toward zero, which would put moments before 1970 on the wrong day:
// floorDiv(-1, 10) is -1, not 0.
constexpr int64_t floorDiv(int64_t n, int64_t d) {
  int64_t q = n / d;
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// Counts years from March, so the leap day comes last and month lengths follow the
// 153-days-in-5-months pattern. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
// 135080; 4 * 146097 + 135080 - 719468 is 0. The arguments are not checked here.
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day;
};

// The inverse of daysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which
// is January; as January and February belong to the previous March-based year, 1 is added back,
// giving 1970.
constexpr Civil civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Ties the tick limits to the calendar: the first tick of year 1 and the last one before year
// 10000, counted from 1970.
static_assert(daysFromCivil(1, 1, 1) * DateTime::kTicksPerDay == DateTime::kMinTicks);
static_assert(daysFromCivil(10000, 1, 1) * DateTime::kTicksPerDay == DateTime::kMaxTicks + 1);

int64_t dayOf(int64_t ticks) {
  return floorDiv(ticks, DateTime::kTicksPerDay);
}
// The floor in dayOf keeps this from going negative: tick -1 is the last tick of day -1.
int64_t tickOfDay(int64_t ticks) {
  return ticks - dayOf(ticks) * DateTime::kTicksPerDay;
}

// n / d rounded to the nearest integer, a half going to the even neighbour (d > 0).
int64_t divRoundHalfEven(int64_t n, int64_t d) {
  int64_t q = floorDiv(n, d);
  int64_t r = n - q * d;
  // For d = 10, 25 gives 2 and 35 gives 4. Negative values work too, because r is never negative:
  // -25 has q = -3 and r = 5, and the odd q goes up to -2.
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return q;
}

[[noreturn]] void outOfRange(const std::string& what) {
  throw std::out_of_range(msg::format(msg::kDateTimeRange, {what}));
}

// Turns a count since the Unix epoch into local ticks. The zone offset is the same for every date,
// so the reverse conversions can subtract it again exactly.
DateTime epochPlus(int64_t amount, int64_t ticksPerUnit) {
  int64_t ticks = 0;
  int64_t zone = MiscUtils::epochZoneOffsetSeconds() * DateTime::kTicksPerSecond;
  // The overflow checks come first, as a wrapped product could land inside the valid range.
  if (__builtin_mul_overflow(amount, ticksPerUnit, &ticks) || __builtin_add_overflow(ticks, zone, &ticks) ||
      ticks < DateTime::kMinTicks || ticks > DateTime::kMaxTicks)
    outOfRange(std::to_string(amount));
  return DateTime{ticks};
}

}  // namespace

DateTime DateTime::fromTicks(int64_t ticks) {
  if (ticks < kMinTicks || ticks > kMaxTicks) outOfRange(std::to_string(ticks) + " ticks");
  return DateTime{ticks};
}

DateTime DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Everything is checked before the arithmetic, since daysFromCivil would silently turn 30
  // February 2023 into 2 March.
  bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
               day <= kDays[month >= 1 && month <= 12 ? month - 1 : 0] + (month == 2 && leap) && hour >= 0 &&
               hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && millisecond >= 0 &&
               millisecond < 1000;
  if (!valid)
    throw std::out_of_range(
        msg::format(msg::kDateTimeInvalid,
                    {std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                     std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) +
                     "." + std::to_string(millisecond)}));
  int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return DateTime{seconds * kTicksPerSecond + millisecond * kTicksPerMillisecond};
}

DateTime DateTime::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // localtime_r need not read the zone settings itself, so they are loaded first.
  tzset();
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // Uses the offset in force now, summer time included, unlike the fixed offset of the time stamp
  // conversions. A tick is 100 nanoseconds.
  return DateTime{(int64_t(ts.tv_sec) + local.tm_gmtoff) * kTicksPerSecond + ts.tv_nsec / 100};
}

int DateTime::year() const {
  return static_cast<int>(civilFromDays(dayOf(ticks)).year);
}
int DateTime::month() const {
  return civilFromDays(dayOf(ticks)).month;
}
int DateTime::day() const {
  return civilFromDays(dayOf(ticks)).day;
}
int DateTime::hour() const {
  return static_cast<int>(tickOfDay(ticks) / (3600 * kTicksPerSecond));
}
int DateTime::minute() const {
  return static_cast<int>(tickOfDay(ticks) / (60 * kTicksPerSecond) % 60);
}
int DateTime::second() const {
  return static_cast<int>(tickOfDay(ticks) / kTicksPerSecond % 60);
}
int DateTime::millisecond() const {
  return static_cast<int>(tickOfDay(ticks) / kTicksPerMillisecond % 1000);
}

std::string DateTime::toString() const {
  Civil c = civilFromDays(dayOf(ticks));
  char buf[64];
  // Fractions of a second are cut off, not rounded.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", int(c.year), c.month, c.day, hour(),
                minute(), second());
  return buf;
}

// The zone's standard offset from UTC at the epoch: in a zone eight hours ahead it is 28800, so
// time stamp 0 becomes 08:00 on 1970-01-01.
int64_t MiscUtils::epochZoneOffsetSeconds() {
  tzset();
  time_t epoch = 0;
  tm local{};
  localtime_r(&epoch, &local);
  if (local.tm_isdst <= 0) return local.tm_gmtoff;
  // The epoch fell in summer time (southern zones): take the zone's first standard offset after it.
  for (time_t day = 1; day <= 366; ++day) {
    time_t t = day * 86400;
    tm later{};
    localtime_r(&t, &later);
    if (later.tm_isdst <= 0) return later.tm_gmtoff;
  }
  return local.tm_gmtoff;
}

DateTime MiscUtils::TimestampInMillisecondsToDateTime(int64_t timestamp) {
  return epochPlus(timestamp, DateTime::kTicksPerMillisecond);
}

DateTime MiscUtils::TimestampInSecondsToDateTime(int64_t timestamp) {
  return epochPlus(timestamp, DateTime::kTicksPerSecond);
}

int64_t MiscUtils::DateTimeToTimestampInMilliseconds(DateTime value) {
  return divRoundHalfEven(value.ticks - epochZoneOffsetSeconds() * DateTime::kTicksPerSecond,
                          DateTime::kTicksPerMillisecond);
}

// Rounds instead of truncating: 2.5 seconds after the epoch gives 2, and 3.5 gives 4.
int64_t MiscUtils::DateTimeToTimestampInSeconds(DateTime value) {
  return divRoundHalfEven(value.ticks - epochZoneOffsetSeconds() * DateTime::kTicksPerSecond,
                          DateTime::kTicksPerSecond);
}

std::string MiscUtils::GetTimeStamp() {
  return std::to_string(divRoundHalfEven(DateTime::now().ticks, DateTime::kTicksPerSecond));
}

namespace {

// The callback is taken by value so that it lives in the coroutine across the wait. A zero or
// negative delay skips the wait, and an empty callback is simply not called.
Routine delayedCall(std::function<void()> ua, float delayTime, bool realTime) {
  if (delayTime > 0)
    co_await (realTime ? WaitForUtils::WaitForSecondsRealtime(delayTime)
                       : WaitForUtils::WaitForSecond(delayTime));
  if (ua) ua();
}

RoutineHandle startDelayedCall(Behaviour* component, std::function<void()> ua, float delayTime,
                               bool realTime) {
  // Checked here so that a null or destroyed component throws at the caller, before a coroutine
  // exists.
  if (!component || component->isDestroyed()) throw std::invalid_argument(msg::kDelayedCallNoComponent);
  return component->StartCoroutine(delayedCall(std::move(ua), delayTime, realTime));
}

}  // namespace

RoutineHandle MiscUtils::InvokeForRealTime(Behaviour* component, std::function<void()> ua, float delayTime) {
  return startDelayedCall(component, std::move(ua), delayTime, true);
}

RoutineHandle MiscUtils::InvokeForUnrealTime(Behaviour* component, std::function<void()> ua,
                                             float delayTime) {
  return startDelayedCall(component, std::move(ua), delayTime, false);
}

}  // namespace korva::host
