/*
 * Compares two sets of prompt texts and fails on one that stands in only one of them. One set is
 * picked by a regular expression out of the .cpp files under src, the other is cut from a table in
 * data/MORVIN.DOC. The program itself is not run, so the source tree must still be where it was
 * compiled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace morvin {

namespace {

namespace fs = std::filesystem;

// Three steps up from tests/app/prompts_test.cpp: app, tests, then the root that holds src and
// data.
const fs::path Checkout = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TrimEnd(std::string s) {
  // For an empty or all-blank string the search gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Every prompt the program asks on the message rows, as its sources spell it: the line inputs,
// the save name prompts and the yes-or-no questions.
std::set<std::string> ProgramPrompts() {
  // Only a literal that directly follows the call is seen; a prompt passed in a variable would be
  // missed. The \s* also spans line breaks.
  const std::regex asked(
      R"re((?:InputLine|AskSaveName\(p,)\s*\(?\s*"([^"]+)"|PrintText\("([^"]*Sure\(L=Yes\)\?)")re");
  std::set<std::string> prompts;
  for (const auto& entry : fs::recursive_directory_iterator(Checkout / "src")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string text = ReadText(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), asked);
         it != std::sregex_iterator(); ++it) {
      // A match fills just one of the two groups. Trailing blanks go because the manual's side
      // stops at its column gap and cannot show them.
      prompts.insert(TrimEnd((*it)[1].matched ? (*it)[1].str() : (*it)[2].str()));
    }
  }
  return prompts;
}

// The prompts of the manual's quick reference, each row's text up to the gap before its "Where".
std::set<std::string> ManualPrompts() {
  std::istringstream manual(ReadText(Checkout / "data" / "MORVIN.DOC"));
  std::set<std::string> prompts;
  std::string line;
  bool inTable = false;
  while (std::getline(manual, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("  Prompt ", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    // The first empty line ends the table, so the rows must follow the heading without one.
    if (line.empty()) break;
    // The search starts after the two-space indent. A gap found at column 20 gives 18 characters;
    // a row without a gap is taken whole.
    const std::size_t gap = line.find("   ", 2);
    prompts.insert(line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2));
  }
  return prompts;
}

}  // namespace

TEST(Manual, ItsTableOfPromptsListsEveryPromptOfTheProgramAndNoOther) {
  const std::set<std::string> program = ProgramPrompts();
  const std::set<std::string> manual = ManualPrompts();
  // With no prompts found, the first loop would pass without checking anything.
  ASSERT_FALSE(program.empty());
  for (const std::string& prompt : program) {
    EXPECT_TRUE(manual.count(prompt)) << "not in the manual's table of prompts: " << prompt;
  }
  for (const std::string& prompt : manual) {
    EXPECT_TRUE(program.count(prompt))
        << "the manual lists a prompt the program never asks: " << prompt;
  }
}

}  // namespace morvin
