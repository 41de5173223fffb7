/*
 * Joins the local time and the fraction of its second, both taken from one clock reading.
 */
#include "hosts/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace morvin {

double LocalSecondsSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t whole = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&whole, &local);
  // The clamp keeps the fraction from going negative or reaching the next second.
  const double fraction =
      std::clamp(duration<double>(now - system_clock::from_time_t(whole)).count(), 0.0, 0.999);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace morvin
