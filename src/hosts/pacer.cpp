/*
 * Works out how long a host may idle before a held frame is due.
 */
#include "hosts/pacer.h"

#include <algorithm>

namespace morvin {

FramePacer::Clock::duration FramePacer::WaitFor(Clock::time_point now, Clock::duration longest,
                                                bool holding) const {
  if (!holding) return longest;
  // An overdue frame gives zero. With a 16 ms interval and 10 ms gone, the wait is 6 ms, or
  // longest if shorter.
  return std::clamp<Clock::duration>(last_ + interval_ - now, Clock::duration::zero(), longest);
}

}  // namespace morvin
