#pragma once

#include <string_view>

namespace morvin {

// Whether a typed answer is the given upper-case letter or word. Case does not count, as in the
// DOS program's answers; nothing else is forgiven, so " Y" is not "Y".
bool AnswerIs(std::string_view answer, std::string_view upper);

}  // namespace morvin
