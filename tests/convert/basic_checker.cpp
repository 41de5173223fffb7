/*
 * Checks a BASIC program as text, line by line, against a fixed set of patterns; it evaluates no
 * expressions and runs nothing. CheckBasic trims a line, deals with comments, quotes, labels and
 * colons first, and then the first pattern that fits decides what goes into the BasicCheck it
 * returns. Open loops, array sizes and checked files are tracked on the way down, so a line is
 * judged by the lines above it. What needs the whole text, such as a jump to a later label, waits
 * until after the last line.
 */
#include "convert/basic_checker.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace morvin {

namespace {

struct Loop {
  std::string variable;
  long count;
};

// An empty last part is dropped, since getline finds nothing after the final separator: "1,2,"
// gives two parts. A program ending in CR LF therefore gets no extra empty line.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) out.push_back(part);
  return out;
}

}  // namespace

BasicCheck CheckBasic(const std::string& program) {
  BasicCheck c;
  int number = 0;
  // Takes `number` by reference, so a fault carries the line reached when it is called. The two
  // checks below judge the raw text before any line is counted and push their faults without a
  // number.
  auto fault = [&](const std::string& what) {
    c.faults.push_back("line " + std::to_string(number) + ": " + what);
  };
  if (program.size() < 2 || program.substr(program.size() - 2) != "\r\n") {
    c.faults.push_back("the program does not end with CR LF");
  }
  for (std::size_t i = 0; i < program.size(); ++i) {
    if (program[i] == '\n' && (i == 0 || program[i - 1] != '\r')) {
      c.faults.push_back("a line ends without CR");
      break;
    }
  }
  bool dynamicMode = false;
  bool handler = false;
  std::set<std::string> labels, jumps, checkedFiles;
  std::vector<Loop> loops;
  int openIfs = 0;
  long staticBytes = 0;

  static const std::regex label(R"(^([A-Za-z][A-Za-z0-9]*):$)");
  static const std::regex dim(R"(^(DIM|REDIM) (\w+)\(0 TO (\d+)\)$)");
  static const std::regex longVar(R"(^DIM (\w+) AS LONG$)");
  static const std::regex screen(R"(^SCREEN (13|0)$)");
  static const std::regex onError(R"(^ON ERROR GOTO (\w+)$)");
  // The raw string needs the delimiter re because the pattern itself contains )", which would end
  // a plain R"( string.
  static const std::regex open(R"re(^OPEN "([^"]*)" FOR (INPUT|BINARY) AS #1$)re");
  static const std::regex forLoop(R"(^FOR (\w+) = (-?\d+) TO (-?\d+)( STEP (\d+))?$)");
  static const std::regex next(R"(^NEXT (\w+)$)");
  static const std::regex get(R"(^GET #1, [^,]+, (\w+)$)");
  static const std::regex palette(R"(^PALETTE \w+, .+$)");
  static const std::regex read(R"(^READ (.+)$)");
  static const std::regex defSeg(R"(^DEF SEG( = VARSEG\((\w+)\(0\)\))?$)");
  static const std::regex bload(R"re(^BLOAD "([^"]*)", VARPTR\((\w+)\(0\)\)$)re");
  static const std::regex put(R"(^PUT \(([^,]+), ([^)]+)\), (\w+)(\((\w+)\))?, (PSET|AND|OR)$)");
  static const std::regex ifThen(R"(^IF .+ THEN$)");
  static const std::regex gosub(R"(^GOSUB (\w+)$)");
  static const std::regex line(R"(^LINE \(.+\)-\(.+\), .+, BF$)");
  static const std::regex print(R"(^PRINT "[^"]*"$)");
  static const std::regex simple(R"(^(DEFINT A-Z|SLEEP|END|END IF|CLS|RETURN|CLOSE #1)$)");
  static const std::regex integer(R"(^-?\d+$)");

  for (const std::string& raw : Split(program, '\n')) {
    ++number;
    std::string text = raw;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // BC.EXE counts the line end in its limit of 255.
    if (text.size() > 250) fault("longer than 250 characters");
    // The length was measured with the indentation; the patterns below are anchored at the
    // keyword, so the leading spaces go now.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    text = text.substr(start);
    // Comments leave before the quote and colon checks, so they may hold either freely. '$DYNAMIC
    // applies to the DIM lines after it, not to those above.
    if (text[0] == '\'') {
      if (text.rfind("'$DYNAMIC", 0) == 0) dynamicMode = true;
      continue;
    }
    if (std::count(text.begin(), text.end(), '"') % 2 != 0) {
      fault("a string is not closed: " + text);
      continue;
    }
    // A colon outside strings starts a second statement.
    bool inString = false;
    bool colon = false;
    for (char ch : text) {
      if (ch == '"') inString = !inString;
      if (ch == ':' && !inString) colon = true;
    }
    std::smatch m;
    // Labels must be taken before the colon test, which would report their own colon as a second
    // statement.
    if (std::regex_match(text, m, label)) {
      labels.insert(m[1]);
      continue;
    }
    if (colon) {
      fault("more than one statement: " + text);
      continue;
    }
    if (text.rfind("DATA ", 0) == 0) {
      c.statements.insert("DATA");
      // The pattern allows no spaces, so "1, 2" is a fault for its second value.
      for (const std::string& v : Split(text.substr(5), ',')) {
        if (!std::regex_match(v, integer)) {
          fault("a DATA value that is no number: " + v);
        } else {
          c.data.push_back(std::stol(v));
        }
      }
    } else if (std::regex_match(text, m, dim)) {
      c.statements.insert(m[1]);
      // An element takes 2 bytes: 0 TO 16383 is 32,768 bytes and may be static, 0 TO 16384 is
      // 32,770 and may not.
      BasicCheck::Array a{std::stol(m[3]), m[1] == "REDIM" || dynamicMode};
      if ((a.upper + 1) * 2 > 32768 && !a.dynamic) {
        fault("a static array of " + std::to_string((a.upper + 1) * 2) + " bytes");
      }
      // The static arrays share the one 64 KB data segment with everything else.
      if (!a.dynamic) staticBytes += (a.upper + 1) * 2;
      if (!a.dynamic && staticBytes > 32768) {
        fault("static arrays of " + std::to_string(staticBytes) + " bytes in all");
      }
      // This limit holds for dynamic arrays too: 0 TO 32766 is 32,767 elements, or 65,534 bytes.
      if (a.upper > 32766) fault("more elements than an INTEGER array of 64 KB holds");
      c.arrays[m[2]] = a;
    } else if (std::regex_match(text, m, longVar)) {
      c.statements.insert("DIM AS LONG");
    } else if (std::regex_match(text, m, screen)) {
      c.statements.insert("SCREEN");
    } else if (std::regex_match(text, m, onError)) {
      c.statements.insert("ON ERROR GOTO");
      // ON ERROR GOTO 0 switches the handler off, so 0 is not recorded as a label to be found.
      handler = m[1] != "0";
      if (handler) jumps.insert(m[1]);
    } else if (std::regex_match(text, m, open)) {
      c.statements.insert("OPEN");
      c.opened.push_back(m[1].str() + " FOR " + m[2].str());
      // OPEN FOR INPUT proves that a file exists only while a handler can catch the failure. The
      // name then stays checked for the rest of the text.
      if (m[2] == "INPUT" && handler) checkedFiles.insert(m[1]);
      if (m[2] == "BINARY" && !checkedFiles.count(m[1])) {
        fault("OPEN FOR BINARY of " + m[1].str() + ", not checked to exist first");
      }
    } else if (std::regex_match(text, m, forLoop)) {
      c.statements.insert("FOR");
      // The count includes both ends: 0 TO 99 STEP 10 gives 99 / 10 + 1 = 10 turns.
      const long step = m[5].matched ? std::stol(m[5]) : 1;
      loops.push_back({m[1], (std::stol(m[3]) - std::stol(m[2])) / step + 1});
    } else if (std::regex_match(text, m, next)) {
      c.statements.insert("NEXT");
      if (loops.empty() || loops.back().variable != m[1]) {
        fault("NEXT " + m[1].str() + " without its FOR");
      } else {
        loops.pop_back();
      }
    } else if (std::regex_match(text, m, get)) {
      c.statements.insert("GET");
    } else if (std::regex_match(text, m, palette)) {
      c.statements.insert("PALETTE");
    } else if (std::regex_match(text, m, read)) {
      c.statements.insert("READ");
      long times = 1;
      // A READ repeats for every loop open around it: one target inside 0 TO 3 and 0 TO 9 counts 4
      // * 10 = 40 values.
      for (const Loop& l : loops) times *= l.count;
      c.reads += times * static_cast<long>(Split(m[1], ',').size());
    } else if (std::regex_match(text, m, defSeg)) {
      c.statements.insert("DEF SEG");
    } else if (std::regex_match(text, m, bload)) {
      c.statements.insert("BLOAD");
      c.loaded.push_back(m[1]);
      if (!c.arrays.count(m[2])) fault("BLOAD into " + m[2].str() + ", which is not dimensioned");
    } else if (std::regex_match(text, m, put)) {
      c.statements.insert("PUT");
      // The index stays empty when PUT names the array without a subscript.
      c.puts.push_back({m[1], m[2], m[3], m[5], m[6]});
      if (!c.arrays.count(m[3])) fault("PUT of " + m[3].str() + ", which is not dimensioned");
    } else if (std::regex_match(text, m, ifThen)) {
      c.statements.insert("IF");
      ++openIfs;
    } else if (std::regex_match(text, m, gosub)) {
      c.statements.insert("GOSUB");
      jumps.insert(m[1]);
    } else if (std::regex_match(text, m, line)) {
      c.statements.insert("LINE");
    } else if (std::regex_match(text, m, print)) {
      c.statements.insert("PRINT");
    } else if (std::regex_match(text, m, simple)) {
      c.statements.insert(m[1]);
      if (m[1] == "END IF") --openIfs;
    } else {
      fault("not a statement of the set: " + text);
    }
  }
  // Steps past the last line, so the faults of the whole program carry a number that no line has:
  // 11 for a program of 10 lines.
  ++number;
  for (const std::string& j : jumps) {
    if (!labels.count(j)) fault("no label " + j);
  }
  if (!loops.empty()) fault("FOR " + loops.back().variable + " without NEXT");
  if (openIfs != 0) fault("IF without END IF");
  if (c.reads != static_cast<long>(c.data.size())) {
    fault(std::to_string(c.reads) + " values READ from " + std::to_string(c.data.size()) +
          " DATA values");
  }
  return c;
}

}  // namespace morvin
