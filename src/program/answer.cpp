/*
 * Compares byte by byte after a length check, folding only the typed side, so upper must hold no
 * lower-case letters.
 */
#include "program/answer.h"

#include <algorithm>

namespace morvin {

bool AnswerIs(std::string_view answer, std::string_view upper) {
  return answer.size() == upper.size() &&
         std::equal(answer.begin(), answer.end(), upper.begin(), [](char typed, char wanted) {
           return (typed >= 'a' && typed <= 'z' ? typed - 'a' + 'A' : typed) == wanted;
         });
}

}  // namespace morvin
