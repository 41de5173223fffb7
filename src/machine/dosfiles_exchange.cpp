#include <fcntl.h>
#include <stdio.h>

#include <string>

#include "machine/dosfiles_parts.h"

namespace morvin {

// Puts the temporary under the name and the old file under the temporary's name in one step.
// Unlike a rename over the old file, this does not make the file system write the new data
// out at once. False where the file system cannot.
bool Exchange(int dir, const std::string& temp, const std::string& leaf) {
#if defined(RENAME_EXCHANGE) && !defined(__EMSCRIPTEN__)
  return ::renameat2(dir, temp.c_str(), dir, leaf.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)dir, (void)temp, (void)leaf;
  return false;
#endif
}

}  // namespace morvin
