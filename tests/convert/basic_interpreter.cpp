/*
 * Runs a BASIC program held as text and records its screens, palette, printed lines and first
 * fault. The constructor splits the text into lines and gathers labels and DATA, which must be
 * complete before the first statement runs, since jumps and READ may reach ahead. Run then calls
 * Step with a line index; Step matches the line, changes the shared variables, arrays and screen,
 * and returns the index of the next line. Expressions go through Eval to the nested Parser, which
 * reads variables back from the interpreter. Any error is thrown as a Fault, which Run catches and
 * which ends the run.
 */
#include "convert/basic_interpreter.h"

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace morvin {

namespace {

constexpr long IntMin = -32768, IntMax = 32767;
constexpr long long LongMin = -2147483648LL, LongMax = 2147483647LL;
constexpr long StepLimit = 50'000'000;  // a program that loops for ever

// Thrown from any depth of the evaluation and caught in Run, which adds the line number and the
// statement's text.
struct Fault {
  std::string what;
};

// The number is held in 64 bits whatever its BASIC type, so a result can be computed first and
// tested against its type's range afterwards.
struct Value {
  long long v = 0;
  bool isLong = false;
};

// The type decides, not the number alone: 32,770 passes as a LONG and overflows as an INTEGER.
Value Checked(long long v, bool isLong) {
  if (isLong ? (v < LongMin || v > LongMax) : (v < IntMin || v > IntMax)) {
    throw Fault{"Overflow (error 6): " + std::to_string(v) + " in an " +
                (isLong ? "LONG" : "INTEGER")};
  }
  return {v, isLong};
}

// Makes names independent of case when they are used as map keys. The cast matters because toupper
// is undefined for negative char values.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Elements lie in `bytes` low byte first, as in memory, so BLOAD and PUT can treat the same
// storage as raw data. `upper` is the last index: 0 TO 5 has 6 elements and 12 bytes.
struct Array {
  std::vector<std::uint8_t> bytes;
  long upper = 0;
  int elementBytes = 2;
};

class Interpreter {
 public:
  Interpreter(const std::string& program, std::filesystem::path dir) : dir_(std::move(dir)) {
    std::istringstream in(program);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t start = line.find_first_not_of(' ');
      line = start == std::string::npos ? "" : line.substr(start);
      static const std::regex label(R"(^([A-Za-z][A-Za-z0-9]*):$)");
      std::smatch m;
      // The label points at its own line, which Step passes over.
      if (std::regex_match(line, m, label)) labels_[Upper(m[1])] = lines_.size();
      if (line.rfind("DATA ", 0) == 0) {
        std::istringstream values(line.substr(5));
        std::string v;
        while (std::getline(values, v, ',')) data_.push_back(std::stoll(v));
      }
      // Blank lines and comments are kept as well, so that an index plus 1 is the line number in
      // the source.
      lines_.push_back(line);
    }
    // Black is the valid value 0, so entries that are never set need -1.
    run_.palette.fill(-1);
  }

  // Running past the last line ends the program as END does. In the catch, pc still names the line
  // that failed, because it changes only after Step has returned.
  BasicRun Run() {
    std::size_t pc = 0;
    try {
      while (pc < lines_.size()) {
        if (++run_.statements > StepLimit) throw Fault{"the program runs for ever"};
        const std::optional<std::size_t> next = Step(pc);
        if (!next) break;
        pc = *next;
      }
    } catch (const Fault& f) {
      run_.faults.push_back("line " + std::to_string(pc + 1) + ": " + f.what + " (" + lines_[pc] +
                            ")");
    }
    return run_;
  }

 private:
  // Expressions: the precedence of QuickBasic, relations giving -1 or 0.
  class Parser {
   public:
    Parser(Interpreter& in, const std::string& text) : in_(in), s_(text) {}
    // Stops at the first character that cannot continue the expression; the caller must ask AtEnd
    // whether text is left over.
    Value Expression() {
      Value v = Or();
      Skip();
      return v;
    }
    bool AtEnd() {
      Skip();
      return at_ >= s_.size();
    }

   private:
    void Skip() {
      while (at_ < s_.size() && s_[at_] == ' ') ++at_;
    }
    // Matches a whole word, so OR is not found at the start of ORB. On failure nothing but the
    // spaces has been consumed, and the caller can try something else.
    bool Word(const char* w) {
      Skip();
      const std::size_t n = std::char_traits<char>::length(w);
      if (s_.compare(at_, n, w) != 0) return false;
      if (at_ + n < s_.size() && std::isalnum(static_cast<unsigned char>(s_[at_ + n]))) {
        return false;
      }
      at_ += n;
      return true;
    }
    bool Symbol(const char* w) {
      Skip();
      const std::size_t n = std::char_traits<char>::length(w);
      if (s_.compare(at_, n, w) != 0) return false;
      at_ += n;
      return true;
    }
    // The result is LONG if either operand is, wherever it is stored later. With an INTEGER i of
    // 128, i * 256 overflows at 32,768 even when the target is a LONG.
    static Value Both(const Value& a, const Value& b, long long v) {
      return Checked(v, a.isLong || b.isLong);
    }
    // The lowest precedence. The operator works on bits, which also serves for conditions because
    // a true relation is -1, with all bits set.
    Value Or() {
      Value v = And();
      while (Word("OR")) {
        const Value r = And();
        v = Both(v, r, v.v | r.v);
      }
      return v;
    }
    Value And() {
      Value v = Relation();
      while (Word("AND")) {
        const Value r = Relation();
        v = Both(v, r, v.v & r.v);
      }
      return v;
    }
    Value Relation() {
      Value v = Sum();
      for (;;) {
        // The two-character operators come first, or < would match the head of <= and leave the =
        // behind. The right side is parsed inside the comparison, so each test is mirrored: a <= b
        // is computed as b >= a.
        if (Symbol("<=")) {
          v = {Sum().v >= v.v ? -1 : 0, false};
        } else if (Symbol(">=")) {
          v = {Sum().v <= v.v ? -1 : 0, false};
        } else if (Symbol("<>")) {
          v = {Sum().v != v.v ? -1 : 0, false};
        } else if (Symbol("=")) {
          v = {Sum().v == v.v ? -1 : 0, false};
        } else if (Symbol("<")) {
          v = {Sum().v > v.v ? -1 : 0, false};
        } else if (Symbol(">")) {
          v = {Sum().v < v.v ? -1 : 0, false};
        } else {
          return v;
        }
      }
    }
    // The loop groups from the left: 10 - 3 - 2 is 7 - 2 = 5.
    Value Sum() {
      Value v = Modulo();
      for (;;) {
        if (Symbol("+")) {
          const Value r = Modulo();
          v = Both(v, r, v.v + r.v);
        } else if (Symbol("-")) {
          const Value r = Modulo();
          v = Both(v, r, v.v - r.v);
        } else {
          return v;
        }
      }
    }
    Value Modulo() {
      Value v = IntegerDivision();
      while (Word("MOD")) {
        const Value r = IntegerDivision();
        if (r.v == 0) throw Fault{"Division by zero"};
        v = Both(v, r, v.v % r.v);
      }
      return v;
    }
    Value IntegerDivision() {
      Value v = Product();
      while (Symbol("\\")) {
        const Value r = Product();
        if (r.v == 0) throw Fault{"Division by zero"};
        v = Both(v, r, v.v / r.v);
      }
      return v;
    }
    Value Product() {
      Value v = Unary();
      while (Symbol("*")) {
        const Value r = Unary();
        v = Both(v, r, v.v * r.v);
      }
      return v;
    }
    // The sign is applied after the literal has its type: in -32768 the digits exceed 32,767, so
    // the result is a LONG.
    Value Unary() {
      if (Symbol("-")) {
        const Value v = Unary();
        return Checked(-v.v, v.isLong);
      }
      return Atom();
    }
    Value Atom() {
      Skip();
      if (Symbol("(")) {
        const Value v = Or();
        if (!Symbol(")")) throw Fault{"a ( without )"};
        return v;
      }
      if (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) {
        std::size_t end = at_;
        while (end < s_.size() && std::isdigit(static_cast<unsigned char>(s_[end]))) ++end;
        const long long v = std::stoll(s_.substr(at_, end - at_));
        at_ = end;
        // A literal is INTEGER when it fits one, else LONG; & makes it LONG.
        const bool isLong = Symbol("&") || v > IntMax;
        return Checked(v, isLong);
      }
      std::size_t end = at_;
      while (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end])))) ++end;
      if (end == at_) throw Fault{"no expression at \"" + s_.substr(at_) + "\""};
      const std::string name = s_.substr(at_, end - at_);
      at_ = end;
      // A name before ( is taken as an array element; a function call would end as a missing
      // array.
      if (Symbol("(")) {
        const Value index = Or();
        if (!Symbol(")")) throw Fault{"a ( without )"};
        return in_.Element(name, index.v);
      }
      return in_.Scalar(name);
    }

    Interpreter& in_;
    // A reference, not a copy: the text must outlive the parser, as it does in Eval.
    const std::string& s_;
    std::size_t at_ = 0;
  };

  // Demands that the whole text is one expression, so "3 4" is a fault rather than 3.
  Value Eval(const std::string& text) {
    Parser p(*this, text);
    const Value v = p.Expression();
    if (!p.AtEnd()) throw Fault{"cannot read \"" + text + "\""};
    return v;
  }

  bool IsLongName(const std::string& name) const { return longs_.count(Upper(name)) != 0; }

  // A variable that was never assigned reads as 0, in the type its name has.
  Value Scalar(const std::string& name) {
    const auto it = scalars_.find(Upper(name));
    return it == scalars_.end() ? Value{0, IsLongName(name)} : it->second;
  }

  // The range is that of the variable, not of the value's own type: a LONG 5 fits an INTEGER
  // variable, a LONG 40,000 overflows.
  void SetScalar(const std::string& name, long long v) {
    scalars_[Upper(name)] = Checked(v, IsLongName(name));
  }

  Array& ArrayOf(const std::string& name) {
    const auto it = arrays_.find(Upper(name));
    if (it == arrays_.end()) throw Fault{"no array " + name};
    return it->second;
  }

  // Subscript out of range (error 9) outside the array.
  std::size_t Offset(const std::string& name, long long index) {
    const Array& a = ArrayOf(name);
    if (index < 0 || index > a.upper) {
      throw Fault{"Subscript out of range (error 9): " + name + "(" + std::to_string(index) +
                  ") of 0 TO " + std::to_string(a.upper)};
    }
    return static_cast<std::size_t>(index) * static_cast<std::size_t>(a.elementBytes);
  }

  Value Element(const std::string& name, long long index) {
    const Array& a = ArrayOf(name);
    const std::size_t at = Offset(name, index);
    // The 16-bit cast restores the sign: the bytes FF FF read as -1.
    const auto lo = static_cast<std::int16_t>(a.bytes[at] | a.bytes[at + 1] << 8);
    return {lo, false};
  }

  void SetElement(const std::string& name, long long index, long long v) {
    Array& a = ArrayOf(name);
    const std::size_t at = Offset(name, index);
    // The range is tested before the value is cut into bytes, so 40,000 faults instead of
    // wrapping. -2 is stored as FE FF.
    const auto u = static_cast<std::uint16_t>(Checked(v, false).v);
    a.bytes[at] = static_cast<std::uint8_t>(u & 0xFF);
    a.bytes[at + 1] = static_cast<std::uint8_t>(u >> 8);
  }

  std::vector<std::uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) throw Fault{"File not found (error 53): " + name};
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::size_t Jump(const std::string& label) {
    const auto it = labels_.find(Upper(label));
    if (it == labels_.end()) throw Fault{"Label not defined: " + label};
    return it->second;
  }

  // The line after the END IF that closes the IF at `pc`.
  std::size_t AfterEndIf(std::size_t pc) {
    int depth = 0;
    static const std::regex ifThen(R"(^IF .+ THEN$)");
    for (std::size_t i = pc; i < lines_.size(); ++i) {
      if (std::regex_match(lines_[i], ifThen)) ++depth;
      if (lines_[i] == "END IF" && --depth == 0) return i + 1;
    }
    throw Fault{"IF without END IF"};
  }

  // The line after the NEXT of the FOR at `pc`.
  std::size_t AfterNext(std::size_t pc, const std::string& var) {
    // Takes the first NEXT with this name, spelled as in the FOR; loops nested inside are passed
    // over because they count with other variables.
    for (std::size_t i = pc + 1; i < lines_.size(); ++i) {
      if (lines_[i] == "NEXT " + var) return i + 1;
    }
    throw Fault{"FOR without NEXT"};
  }

  // A block is a 16-bit width in bits, a 16-bit height, then one byte per pixel, row by row. A 4x4
  // block has the width 32, the height 4 and 20 bytes in all. Everything is tested before the
  // first pixel is drawn, so a fault leaves the screen as it was.
  void Put(long long x, long long y, const std::string& name, long long index,
           const std::string& action) {
    const Array& a = ArrayOf(name);
    const std::size_t at = Offset(name, index);
    if (at + 4 > a.bytes.size()) throw Fault{"PUT: the block's head reaches past " + name};
    const int w = (a.bytes[at] | a.bytes[at + 1] << 8) / 8;
    const int h = a.bytes[at + 2] | a.bytes[at + 3] << 8;
    // A wrong element usually shows here: with 4x4 pixels of 1 in a 20-byte array, PUT from
    // element 2 reads a head of 257 and 257, that is 32x257 pixels, far past the end.
    if (at + 4 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > a.bytes.size()) {
      throw Fault{"PUT: a " + std::to_string(w) + "x" + std::to_string(h) + " block at element " +
                  std::to_string(index) + " reaches past " + name};
    }
    // PUT is not clipped: a block 4 wide fits at x = 316, since 316 + 4 = 320, and faults at 317.
    if (x < 0 || y < 0 || x + w > 320 || y + h > 200) {
      throw Fault{"Illegal function call (error 5): PUT off the screen"};
    }
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        std::uint8_t& p = screen_[static_cast<std::size_t>((y + j) * 320 + x + i)];
        const std::uint8_t v = a.bytes[at + 4 + static_cast<std::size_t>(j * w + i)];
        // The pattern in Step admits four actions, so the last branch is XOR.
        p = action == "PSET" ? v : action == "AND" ? p & v : action == "OR" ? p | v : p ^ v;
      }
    }
  }

  // Commas inside parentheses do not split, so a target with a bracketed index stays whole. Spaces
  // after a comma remain in the part; READ removes them.
  std::vector<std::string> Args(const std::string& text) {
    std::vector<std::string> out;
    int depth = 0;
    std::string part;
    for (char c : text) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ',' && depth == 0) {
        out.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    out.push_back(part);
    return out;
  }

  // Runs the line at pc; the next line to run, or none at END.
  std::optional<std::size_t> Step(std::size_t pc) {
    const std::string& s = lines_[pc];
    std::smatch m;
    static const std::regex dim(R"(^(DIM|REDIM) (\w+)\(0 TO (\d+)\)$)");
    static const std::regex dimLong(R"(^DIM (\w+) AS LONG$)");
    // The limit is matched lazily so that an optional STEP gets its own group; a greedy match
    // would take "10 STEP 2" as the limit.
    static const std::regex forLoop(R"(^FOR (\w+) = (.+) TO (.+?)( STEP (.+))?$)");
    static const std::regex next(R"(^NEXT (\w+)$)");
    static const std::regex read(R"(^READ (.+)$)");
    static const std::regex element(R"(^(\w+)\((.+)\)$)");
    static const std::regex defSeg(R"(^DEF SEG = VARSEG\((\w+)\(0\)\)$)");
    static const std::regex bload(R"re(^BLOAD "([^"]*)", VARPTR\((\w+)\(0\)\)$)re");
    static const std::regex put(R"(^PUT \((.+), (.+)\), (\w+)(\((.+)\))?, (PSET|AND|OR|XOR)$)");
    static const std::regex open(R"re(^OPEN "([^"]*)" FOR (INPUT|BINARY) AS #1$)re");
    static const std::regex get(R"(^GET #1, (.+), (\w+)$)");
    static const std::regex palette(R"(^PALETTE (\w+), (.+)$)");
    static const std::regex onError(R"(^ON ERROR GOTO (\w+)$)");
    static const std::regex ifThen(R"(^IF (.+) THEN$)");
    static const std::regex gosub(R"(^GOSUB (\w+)$)");
    static const std::regex box(R"(^LINE \((.+), (.+)\)-\((.+), (.+)\), (.+), BF$)");
    static const std::regex print(R"re(^PRINT "([^"]*)"$)re");
    static const std::regex screen(R"(^SCREEN (\d+)$)");

    // These lines do nothing when reached: DATA was gathered at the start, and an END IF is met
    // after its block has run or been empty. The test for an empty line must come first, since the
    // others look at its first and last characters.
    if (s.empty() || s[0] == '\'' || s.back() == ':' || s.rfind("DATA ", 0) == 0 ||
        s == "DEFINT A-Z" || s == "DEF SEG" || s == "END IF") {
      // After a plain DEF SEG no array is selected, and a BLOAD faults until DEF SEG names one
      // again.
      if (s == "DEF SEG") segment_.clear();
      return pc + 1;
    }
    if (std::regex_match(s, m, dim)) {
      Array a;
      a.upper = std::stol(m[3]);
      // A new array is all zeros, and dimensioning a name again discards its old contents.
      a.bytes.assign(static_cast<std::size_t>(a.upper + 1) * 2, 0);
      arrays_[Upper(m[2])] = a;
    } else if (std::regex_match(s, m, dimLong)) {
      longs_.insert(Upper(m[1]));
    } else if (std::regex_match(s, m, forLoop)) {
      const std::string var = m[1];
      // Start, limit and step are evaluated once, before the variable is set; later changes to the
      // variables in them do not alter the loop.
      const long long from = Eval(m[2]).v;
      const long long to = Eval(m[3]).v;
      const long long step = m[5].matched ? Eval(m[5]).v : 1;
      SetScalar(var, from);
      loops_.push_back({var, to, step, pc + 1});
      // A loop whose start is already past its limit runs no turn, but its variable keeps the
      // start value: FOR i = 5 TO 1 leaves 5.
      if (step > 0 ? from > to : from < to) {
        loops_.pop_back();
        return AfterNext(pc, var);
      }
    } else if (std::regex_match(s, m, next)) {
      if (loops_.empty() || Upper(loops_.back().var) != Upper(m[1]))
        throw Fault{"NEXT without FOR"};
      Loop& l = loops_.back();
      // QuickBasic adds the step in the variable's own type: past 32,767 it overflows.
      SetScalar(l.var, Scalar(l.var).v + l.step);
      const long long v = Scalar(l.var).v;
      // When the loop ends, the variable is one step past the limit: 0 TO 5 leaves 6. This is why
      // a limit of 32,767 overflows while 32,766 does not.
      if (l.step > 0 ? v <= l.to : v >= l.to) return l.body;
      loops_.pop_back();
    } else if (std::regex_match(s, m, read)) {
      for (const std::string& target : Args(m[1])) {
        std::string t = target;
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        if (next_ >= data_.size()) throw Fault{"Out of DATA (error 4)"};
        const long long v = data_[next_++];
        std::smatch e;
        // Targets are filled from left to right and an index is evaluated only when its turn
        // comes, so READ i, a(i) uses the i just read.
        if (std::regex_match(t, e, element)) {
          SetElement(e[1], Eval(e[2]).v, v);
        } else {
          SetScalar(t, v);
        }
      }
    } else if (std::regex_match(s, m, defSeg)) {
      // Called for its fault alone, if the array does not exist.
      ArrayOf(m[1]);
      segment_ = Upper(m[1]);
    } else if (std::regex_match(s, m, bload)) {
      if (segment_ != Upper(m[2])) throw Fault{"BLOAD with DEF SEG not at " + m[2].str()};
      const std::vector<std::uint8_t> file = FileBytes(m[1]);
      if (file.size() < 7) throw Fault{"Bad file mode (error 54): " + m[1].str()};
      // The file begins with a 7-byte head whose last two bytes give the data's length, low byte
      // first. Bytes after that length are ignored, but a file shorter than it promises is a
      // fault.
      const std::size_t length = file[5] | file[6] << 8;
      if (file.size() < 7 + length) throw Fault{"Bad file mode (error 54): " + m[1].str()};
      Array& a = ArrayOf(m[2]);
      // 20 bytes of data into 0 TO 5, which holds 12, is reported as 8 bytes past the array.
      if (length > a.bytes.size()) {
        throw Fault{"BLOAD of " + std::to_string(length) + " bytes into " + m[2].str() + " of " +
                    std::to_string(a.bytes.size()) + ": " +
                    std::to_string(length - a.bytes.size()) + " bytes past the array"};
      }
      std::copy(file.begin() + 7, file.begin() + 7 + static_cast<std::ptrdiff_t>(length),
                a.bytes.begin());
    } else if (std::regex_match(s, m, put)) {
      Put(Eval(m[1]).v, Eval(m[2]).v, m[3], m[4].matched ? Eval(m[5]).v : 0, m[6]);
    } else if (std::regex_match(s, m, open)) {
      const std::filesystem::path path = dir_ / m[1].str();
      if (m[2] == "INPUT" && !std::filesystem::exists(path)) {
        if (handler_.empty()) throw Fault{"File not found (error 53): " + m[1].str()};
        // The handler is entered as a plain jump, with no return line stored. When the file
        // exists, OPEN FOR INPUT changes nothing.
        return Jump(handler_);
      }
      if (m[2] == "BINARY") {
        if (!std::filesystem::exists(path)) throw Fault{"OPEN FOR BINARY makes " + m[1].str()};
        file_ = FileBytes(m[1]);
      }
    } else if (s == "CLOSE #1") {
      file_.clear();
    } else if (std::regex_match(s, m, get)) {
      // File positions count from 1, so GET #1, 1 starts at byte 0.
      const long long at = Eval(m[1]).v - 1;
      long long v = 0;
      for (int i = 3; i >= 0; --i) {
        const auto k = static_cast<std::size_t>(at + i);
        // Four bytes are joined from the highest down: 01 02 00 00 gives 2 * 256 + 1 = 513. Bytes
        // past the end of the file count as 0.
        v = v * 256 + (k < file_.size() ? file_[k] : 0);
      }
      if (!IsLongName(m[2])) throw Fault{"GET into an INTEGER"};
      SetScalar(m[2], static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    } else if (std::regex_match(s, m, palette)) {
      const long long i = Eval(m[1]).v;
      const long long c = Eval(m[2]).v;
      // Each of the three colour bytes may be 0 to 63; 64 already sets a bit outside the mask.
      if (i < 0 || i > 255 || (c & ~0x3F3F3FLL) != 0) {
        throw Fault{"Illegal function call (error 5): PALETTE " + std::to_string(i) + ", " +
                    std::to_string(c)};
      }
      run_.palette[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(c);
    } else if (std::regex_match(s, m, onError)) {
      handler_ = m[1] == "0" ? "" : m[1].str();
    } else if (std::regex_match(s, m, ifThen)) {
      if (Eval(m[1]).v == 0) return AfterEndIf(pc);
    } else if (std::regex_match(s, m, gosub)) {
      returns_.push_back(pc + 1);
      return Jump(m[1]);
    } else if (s == "RETURN") {
      if (returns_.empty()) throw Fault{"RETURN without GOSUB (error 3)"};
      const std::size_t back = returns_.back();
      returns_.pop_back();
      return back;
    } else if (std::regex_match(s, m, box)) {
      const long long x1 = Eval(m[1]).v, y1 = Eval(m[2]).v, x2 = Eval(m[3]).v, y2 = Eval(m[4]).v;
      const auto c = static_cast<std::uint8_t>(Eval(m[5]).v);
      // Unlike PUT, a box that reaches off the screen is clipped to it.
      for (long long y = std::max(0LL, y1); y <= std::min(199LL, y2); ++y) {
        for (long long x = std::max(0LL, x1); x <= std::min(319LL, x2); ++x) {
          screen_[static_cast<std::size_t>(y * 320 + x)] = c;
        }
      }
    } else if (std::regex_match(s, m, print)) {
      run_.printed.push_back(m[1]);
    } else if (std::regex_match(s, m, screen) || s == "CLS") {
      screen_.fill(0);
    } else if (s == "SLEEP") {
      // SLEEP does not wait; it stores a copy of the screen as a finished page, so later drawing
      // leaves that page unchanged.
      run_.pages.push_back(screen_);
    } else if (s == "END") {
      return std::nullopt;
    } else {
      throw Fault{"not a statement of the set"};
    }
    return pc + 1;
  }

  // The limit and step are kept as FOR computed them, and `body` is the line after the FOR, where
  // NEXT returns to.
  struct Loop {
    std::string var;
    long long to, step;
    std::size_t body;
  };

  std::filesystem::path dir_;
  std::vector<std::string> lines_;
  std::map<std::string, std::size_t> labels_;
  std::vector<long long> data_;
  // The place of the next DATA value, shared by all READ statements; it only moves forward.
  std::size_t next_ = 0;
  std::map<std::string, Value> scalars_;
  std::set<std::string> longs_;
  std::map<std::string, Array> arrays_;
  // The array chosen by DEF SEG, in upper case, and the label of the error handler; each is empty
  // when none is set.
  std::string segment_, handler_;
  std::vector<std::uint8_t> file_;
  std::vector<Loop> loops_;
  std::vector<std::size_t> returns_;
  BasicRun::Screen screen_{};
  BasicRun run_;
};

}  // namespace

// Each call builds a new interpreter, so no variables, screen or open file carry over between
// runs.
BasicRun RunBasic(const std::string& program, const std::filesystem::path& directory) {
  return Interpreter(program, directory).Run();
}

}  // namespace morvin
