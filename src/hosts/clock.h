#pragma once

// The local time of day in seconds, with its fraction, as the program's clock reads it.
double LocalSecondsSinceMidnight();
