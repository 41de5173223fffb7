#pragma once

namespace morvin {

// The local time of day in seconds, with its fraction, as the program's clock reads it.
double LocalSecondsSinceMidnight();

}  // namespace morvin
