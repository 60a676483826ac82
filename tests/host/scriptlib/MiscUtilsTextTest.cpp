// Time stamps, numerals and text widths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "host/scriptlib/MiscUtils.h"

namespace korva::host {
namespace {

// Runs a test body under a time zone and restores the process's zone afterwards.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    // The text is copied into a string because the setenv below may invalidate the pointer from
    // getenv. An empty optional records that the variable was unset.
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (m_old)
      setenv("TZ", m_old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> m_old;
};

constexpr int64_t kSecond = DateTime::kTicksPerSecond;

TEST(MiscUtilsTime, ZoneOffsetIsTheStandardOffsetOnTheEpochDay) {
  struct Case {
    const char* zone;
    int64_t offset;  // seconds
  } cases[] = {
      {"Asia/Shanghai", 8 * 3600},  {"UTC", 0},
      {"Europe/London", 3600},       // British Standard Time, +1 all year 1968-1971; +0 in today's winters
      {"Asia/Singapore", 27000},     // +7:30 in 1970, +8 today
      {"America/Santiago", -14400},  // summer time on 1970-01-01 (-3): the standard offset -4 counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // Built inside the loop body, so each zone is undone before the next row sets its own.
    ZoneScope zone(c.zone);
    EXPECT_EQ(MiscUtils::epochZoneOffsetSeconds(), c.offset);
    DateTime epoch = MiscUtils::TimestampInSecondsToDateTime(0);
    // Ticks count from 1970-01-01 00:00 on the local clock, so the converted epoch holds nothing
    // but the zone offset.
    EXPECT_EQ(epoch.ticks, c.offset * kSecond);
    EXPECT_EQ(MiscUtils::DateTimeToTimestampInSeconds(epoch), 0);
    // One millisecond before the epoch checks that negative stamps survive the trip both ways.
    EXPECT_EQ(MiscUtils::DateTimeToTimestampInMilliseconds(MiscUtils::TimestampInMillisecondsToDateTime(-1)),
              -1);
  }
}

TEST(MiscUtilsTime, ConversionsUseTheEpochOffsetAtEveryMoment) {
  {
    ZoneScope zone("Asia/Shanghai");
    EXPECT_EQ(MiscUtils::TimestampInSecondsToDateTime(0).toString(), "1970-01-01 08:00:00");
    // The stamp is 22:13:20 on 14 November in UTC; eight hours more cross midnight and give
    // 06:13:20 on the 15th.
    DateTime t = MiscUtils::TimestampInMillisecondsToDateTime(1700000000123);
    EXPECT_EQ(t.toString(), "2023-11-15 06:13:20");
    EXPECT_EQ(t.millisecond(), 123);
    EXPECT_EQ(MiscUtils::DateTimeToTimestampInMilliseconds(t), 1700000000123);
  }
  {
    // London in January 2024 is on UTC, yet the conversion adds the 1970 offset of one hour; in July the
    // summer hour is not added on top of it.
    ZoneScope zone("Europe/London");
    // Both London stamps are noon in UTC, so both must read 13:00.
    EXPECT_EQ(MiscUtils::TimestampInSecondsToDateTime(1705320000).toString(), "2024-01-15 13:00:00");
    EXPECT_EQ(MiscUtils::TimestampInSecondsToDateTime(1719835200).toString(), "2024-07-01 13:00:00");
    EXPECT_EQ(MiscUtils::DateTimeToTimestampInSeconds(DateTime::fromCivil(2024, 7, 1, 13)), 1719835200);
  }
  {
    ZoneScope zone("UTC");
    EXPECT_EQ(MiscUtils::TimestampInSecondsToDateTime(951782400).toString(), "2000-02-29 00:00:00");
    // The first moment of year 1 is the lowest accepted value, and one second less throws.
    EXPECT_EQ(MiscUtils::TimestampInSecondsToDateTime(-62135596800).toString(), "0001-01-01 00:00:00");
    EXPECT_THROW(MiscUtils::TimestampInSecondsToDateTime(-62135596801), std::out_of_range);
    // Scaling this many milliseconds to ticks would not fit in 64 bits; the caller gets an
    // exception instead of a wrapped date.
    EXPECT_THROW(MiscUtils::TimestampInMillisecondsToDateTime(INT64_MAX), std::out_of_range);
  }
}

TEST(MiscUtilsTime, ToTimestampRoundsHalfToEven) {
  ZoneScope zone("Asia/Shanghai");
  // Offsets are added to the converted epoch, so the zone cancels out and only the rounding is
  // tested.
  DateTime epoch = MiscUtils::TimestampInSecondsToDateTime(0);
  auto plus = [&](int64_t ticks) { return DateTime{epoch.ticks + ticks}; };
  // An exact half goes to the even neighbour: 10.5 gives 10 but 11.5 gives 12, and -0.5 gives 0
  // but -1.5 gives -2. One tick beyond the half is no tie any more, so kSecond / 2 + 1 gives 1.
  struct Case {
    int64_t ticks;
    int64_t seconds;
  } seconds[] = {{105 * kSecond / 10, 10}, {115 * kSecond / 10, 12}, {104 * kSecond / 10, 10},
                 {-kSecond / 2, 0},        {-3 * kSecond / 2, -2},   {kSecond / 2 + 1, 1}};
  for (const auto& c : seconds)
    EXPECT_EQ(MiscUtils::DateTimeToTimestampInSeconds(plus(c.ticks)), c.seconds) << c.ticks;
  // A millisecond is 10000 ticks, so these three are 0.5, 1.5 and -2.5 milliseconds, again rounded
  // to the even side.
  EXPECT_EQ(MiscUtils::DateTimeToTimestampInMilliseconds(plus(5000)), 0);
  EXPECT_EQ(MiscUtils::DateTimeToTimestampInMilliseconds(plus(15000)), 2);
  EXPECT_EQ(MiscUtils::DateTimeToTimestampInMilliseconds(plus(-25000)), -2);
}

TEST(MiscUtilsTime, TimeStampIsLocalWallClockSeconds) {
  ZoneScope zone("Asia/Shanghai");
  // The two clock reads can fall on either side of a second boundary, so the check allows 2
  // seconds around 28800.
  int64_t stamp = std::stoll(MiscUtils::GetTimeStamp());
  int64_t unix = std::time(nullptr);
  // Not Unix time: the local offset is in it.
  EXPECT_NEAR(double(stamp - unix), 8 * 3600, 2);
}

TEST(MiscUtilsTime, CalendarFieldsAndValidation) {
  DateTime t = DateTime::fromCivil(2024, 2, 29, 23, 59, 58, 999);
  EXPECT_EQ(t.toString(), "2024-02-29 23:59:58");
  // Packing three fields into one number checks them together: 2024 * 10000 + 2 * 100 + 29 =
  // 20240229.
  EXPECT_EQ(t.year() * 10000 + t.month() * 100 + t.day(), 20240229);
  EXPECT_EQ(t.hour() * 10000 + t.minute() * 100 + t.second(), 235958);
  // A moment before 1970 has negative ticks, where division that truncates toward zero would give
  // wrong fields.
  EXPECT_EQ(DateTime::fromCivil(1969, 12, 31, 23, 59, 59).toString(), "1969-12-31 23:59:59");
  // Impossible dates are rejected, not carried over: 29 February 2023 does not become 1 March.
  EXPECT_THROW(DateTime::fromCivil(2023, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime::fromCivil(2024, 13, 1), std::out_of_range);
  EXPECT_THROW(DateTime::fromCivil(10000, 1, 1), std::out_of_range);
}

// Every numeral and width example, one row each.
TEST(MiscUtilsText, NumeralsWidthsAndShortenedTexts) {
  // The call text serves as the failure label. The builders below leave expected empty, and is()
  // fills it in.
  struct Row {
    std::string call;
    std::string actual;
    std::string expected;
  };
  // The builders call MiscUtils at once, while the list is being made, so an exception would end
  // the test before any row is compared.
  auto num = [](int n) {
    return Row{"NumToString(" + std::to_string(n) + ")", MiscUtils::NumToString(n), ""};
  };
  auto width = [](std::string s) {
    return Row{"GetStringLengthByGBK(" + s + ")", std::to_string(MiscUtils::GetStringLengthByGBK(s)), ""};
  };
  // The kept part is at most length minus 2 wide, whatever the replacement. Length 8 keeps three
  // Chinese characters (6), length 7 only two (4), since a character is not split, and length 2
  // keeps none. A text that already fits comes back unchanged.
  auto reduce = [](std::string s, int length, std::string replace = "...") {
    return Row{"ReduceStringToLength(" + s + ", " + std::to_string(length) + ")",
               MiscUtils::ReduceStringToLength(s, length, replace), ""};
  };
  auto is = [](Row r, std::string expected) {
    r.expected = std::move(expected);
    return r;
  };
  // A run of zeros inside a number is spoken as one 零 and trailing zeros as none, so 1001 has one
  // and 1000 has none. The 一 before 十 is dropped at the start of a number, as in 15, but kept in
  // 110. Widths add 1 per ASCII letter and 2 per Chinese character: 'abc中文' is 3 + 4 = 7.
  std::vector<Row> rows = {
      is(num(0), ""),
      is(num(5), "五"),
      is(num(10), "十"),
      is(num(15), "十五"),
      is(num(20), "二十"),
      is(num(100), "一百"),
      is(num(101), "一百零一"),
      is(num(110), "一百一十"),
      is(num(1000), "一千"),
      is(num(1001), "一千零一"),
      is(num(1010), "一千零一十"),
      is(num(1025), "一千零二十五"),
      is(num(1205), "一千二百零五"),
      is(num(10000), "一万"),
      is(num(10010), "一万零一十"),
      is(num(10100), "一万零一百"),
      is(num(99999), "九万九千九百九十九"),
      is(width(""), "0"),
      is(width("abc中文"), "7"),
      is(width("中"), "2"),
      is(width("a😀b"), "5"),  // a surrogate pair: 2 units, 4 bytes
      is(reduce("abcdefghij", 6), "abcd..."),
      is(reduce("abcdefghij", 10), "abcdefghij"),
      is(reduce("abcdefghij", 11), "abcdefghij"),
      is(reduce("中文中文中文", 8, "…"), "中文中…"),
      is(reduce("中文中文中文", 7, "…"), "中文…"),
      is(reduce("abcdefghij", 2, "~"), "~"),
      is(reduce("abc", 1), ""),  // the text runs out: logged, no replacement
  };
  for (const auto& r : rows) EXPECT_EQ(r.actual, r.expected) << r.call;
  // These are the nearest values outside the accepted range of 0 to 99999.
  EXPECT_THROW(MiscUtils::NumToString(100000), std::out_of_range);
  EXPECT_THROW(MiscUtils::NumToString(-1), std::out_of_range);
}

TEST(MiscUtilsText, ShorteningThatRunsOutLogsAtInfoLevel) {
  std::vector<std::pair<LogType, std::string>> seen;
  int id =
      Log::subscribe([&](const std::string& m, const std::string&, LogType t) { seen.emplace_back(t, m); });
  // Length 0 is less than the 2 that shortening sets aside, so not even an empty remainder fits.
  // The result is empty, without the dots, and the message comes at the plain Log level.
  EXPECT_EQ(MiscUtils::ReduceStringToLength("abc", 0), "");
  Log::unsubscribe(id);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, LogType::Log);
  EXPECT_NE(seen[0].second.find("Failed to shorten text 'abc'"), std::string::npos);
}

TEST(MiscUtilsText, RandomStringsUseTheSixtyTwoCharacters) {
  EXPECT_EQ(MiscUtils::GetRandomString(0), "");
  EXPECT_EQ(MiscUtils::GetRandomString(-3), "");
  std::string s = MiscUtils::GetRandomString(4000);
  ASSERT_EQ(s.size(), 4000u);
  // This proves that no other character occurs; the count of 62 below proves that each allowed one
  // does.
  EXPECT_EQ(s.find_first_not_of("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
  std::set<char> distinct(s.begin(), s.end());
  EXPECT_EQ(distinct.size(), 62u);  // 4000 draws miss one of 62 characters with odds below 1e-25
}

}  // namespace
}  // namespace korva::host
