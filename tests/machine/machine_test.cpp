#include "machine/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness/script_backend.h"
#include "machine/dot_pointer.h"

namespace morvin {

namespace {

// Records every present and poll in order; answers polls from a queue of device states and
// then keeps the last one.
class RecordingBackend : public Backend {
 public:
  struct Event {
    enum Kind { Present, Poll } kind;
    PollKind pollKind = PollKind::MouseRead;
    bool mayWait = false;
    Frame frame{};
  };

  void present(const Frame& frame) override {
    events.push_back({Event::Present, {}, false, frame});
  }
  DeviceInput poll(PollKind kind, bool mayWait) override {
    events.push_back({Event::Poll, kind, mayWait, {}});
    if (!inputs.empty()) {
      last = inputs.front();
      inputs.pop_front();
      DeviceInput in = last;
      last.keys.clear();
      return in;
    }
    return last;
  }
  double secondsSinceMidnight() override { return clock; }

  int presents() const {
    int n = 0;
    for (const Event& e : events) n += e.kind == Event::Present;
    return n;
  }
  const Event& lastPoll() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->kind == Event::Poll) return *it;
    }
    throw std::logic_error("no poll");
  }

  std::deque<DeviceInput> inputs;
  DeviceInput last{320, 100, 0, {}, false, {}};
  std::vector<Event> events;
  double clock = 0;
};

DeviceInput At(int rawX, int y, int buttons = 0, std::string keys = {}) {
  return {rawX, y, buttons, std::move(keys), false, {}};
}

void Read(Machine& m) {
  std::int16_t x = 0, y = 0, b = 0;
  m.MouseRead(x, y, b);
}

// The character shown in a cell of the graphics screen, read back through the font; '?' when
// no glyph matches.
char CellChar(const Screen& s, int row, int column) {
  for (int c = 32; c < 127; ++c) {
    const auto& glyph = Glyph(static_cast<char>(c));
    bool same = true;
    for (int gy = 0; gy < 8 && same; ++gy) {
      for (int gx = 0; gx < 8 && same; ++gx) {
        const int want = (glyph[static_cast<std::size_t>(gy)] & (0x80 >> gx)) ? 15 : 0;
        same = s.GetPixel(8 * (column - 1) + gx, 8 * (row - 1) + gy) == want;
      }
    }
    if (same) return static_cast<char>(c);
  }
  return '?';
}

std::string RowText(const Screen& s, int row) {
  std::string text;
  for (int column = 1; column <= Screen::GraphicsColumns; ++column) {
    text.push_back(CellChar(s, row, column));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A machine in the graphics mode with the keys typed before the first poll.
struct TypedMachine {
  explicit TypedMachine(const std::string& keys) : m(backend) {
    ScriptBackend::Step step;
    step.keys = keys;
    backend.add(step);
    m.screen.SetGraphicsMode();
  }
  ScriptBackend backend;
  Machine m;
};

}  // namespace

TEST(ParseInputAnswer, TakesOneItem) {
  struct Case {
    std::string line;
    std::optional<std::string> answer;  // nothing: "Redo from start"
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"    ", ""},
      {" \t\n ", ""},
      {" pic  ", "pic"},
      {"\t\npic", "pic"},
      {"my pic", "my pic"},
      {"a,b", std::nullopt},
      {"a,", std::nullopt},
      {"pic ,  ", std::nullopt},
      {",", std::nullopt},
      {"\"a,b\"", "a,b"},
      {"  \" x \"  ", " x "},
      {"\"open", "open"},
      {"\"a\" b", std::nullopt},
      {"\"a\",", std::nullopt},
      {"\"\"", ""},
      {"a\"b", "a\"b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInputAnswer(c.line), c.answer) << "line \"" << c.line << "\"";
  }
}

TEST(InputLine, AnswersAndEcho) {
  struct Case {
    std::string keys;
    std::string answer;
    std::string shown;  // row 1 afterwards
  };
  const std::vector<Case> cases = {
      {"   \r", "", "Name?"},
      {" pic  \r", "pic", "Name?  pic"},
      {"\"a,b\"\r", "a,b", "Name? \"a,b\""},
      {"pix\bc\r", "pic", "Name? pic"},
      {"\b\bab\r", "ab", "Name? ab"},  // Backspace stops at the typed text
      {"ab\b\b\b\r", "", "Name?"},
      {std::string("a\0Kb\x1b\t\x7f"
                   "c\r",
                   9),
       "abc", "Name? abc"},  // scan codes, controls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys \"" + c.keys + "\"");
    TypedMachine t(c.keys);
    EXPECT_EQ(t.m.InputLine("Name? "), c.answer);
    EXPECT_EQ(RowText(t.m.screen, 1), c.shown);
    EXPECT_EQ(t.m.screen.cursorRow(), 2);
    EXPECT_EQ(t.m.screen.cursorColumn(), 1);
  }
}

TEST(InputLine, RefusedLineIsTypedAgain) {
  TypedMachine t(std::string("a,b\r ok \rleft"));
  EXPECT_EQ(t.m.InputLine("Name? "), "ok");
  EXPECT_EQ(RowText(t.m.screen, 1), "Name? a,b");
  EXPECT_EQ(RowText(t.m.screen, 2), "Redo from start");
  EXPECT_EQ(RowText(t.m.screen, 3), "Name?  ok");
  EXPECT_EQ(t.m.screen.cursorRow(), 4);
  // Keys typed past Enter stay in the type-ahead.
  EXPECT_EQ(t.m.PollKey(), "l");
}

TEST(InputLine, BackspaceCrossesAWrappedRow) {
  // "P? " and 37 letters fill row 1; the 38th letter starts row 2.
  const std::string letters(37, 'x');
  TypedMachine t(letters + "z\b\bQR\r");
  EXPECT_EQ(t.m.InputLine("P? "), std::string(36, 'x') + "QR");
  EXPECT_EQ(RowText(t.m.screen, 1), "P? " + std::string(36, 'x') + "Q");
  EXPECT_EQ(RowText(t.m.screen, 2), "R");
}

TEST(InputLine, ScrollsInTheMessageRows) {
  TypedMachine t("a,b\rpic\r");
  t.m.screen.SetMessageArea(24, 25);
  EXPECT_EQ(t.m.InputLine("Name? "), "pic");
  EXPECT_EQ(RowText(t.m.screen, 24), "Name? pic");
  EXPECT_EQ(RowText(t.m.screen, 25), "");
  EXPECT_EQ(t.m.screen.cursorRow(), 25);
}

TEST(PollKey, TakesKeysInTheOrderTyped) {
  RecordingBackend b;
  b.inputs = {At(320, 100, 0, std::string("a\0H\x1b", 4)), At(320, 100, 0, "\r")};
  Machine m(b);
  Read(m);  // keys typed while the program reads the mouse enter the type-ahead
  EXPECT_EQ(m.PollKey(), "a");
  EXPECT_EQ(m.PollKey(), std::string("\0H", 2));
  EXPECT_EQ(m.PollKey(), "\x1b");
  EXPECT_EQ(m.PollKey(), "\r");  // the next poll's key
  EXPECT_EQ(m.PollKey(), "");
}

TEST(PollKey, ReturnsEmptyAtOnceWithNothingWaiting) {
  RecordingBackend b;
  Machine m(b);
  m.screen.SetGraphicsMode();
  EXPECT_EQ(m.PollKey(), "");
  const auto polls = std::count_if(b.events.begin(), b.events.end(), [](const auto& e) {
    return e.kind == RecordingBackend::Event::Poll;
  });
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(b.lastPoll().pollKind, PollKind::KeyCheck);
  EXPECT_FALSE(b.lastPoll().mayWait);  // graphics loops are never held up
}

TEST(PollKey, MayWaitOnlyInTextModeWithNothingToShow) {
  RecordingBackend b;
  Machine m(b);
  ASSERT_EQ(m.screen.mode(), Screen::Mode::Text);
  m.PollKey();  // the first poll shows the screen
  EXPECT_EQ(b.presents(), 1);
  EXPECT_TRUE(b.lastPoll().mayWait);
  m.screen.SetGraphicsMode();
  Read(m);
  m.PollKey();
  EXPECT_FALSE(b.lastPoll().mayWait);
}

TEST(PollKey, ShowsAChangeThatHasWaitedAFrame) {
  RecordingBackend b;
  Machine m(b);
  m.screen.SetGraphicsMode();
  Read(m);
  const int before = b.presents();
  m.screen.SetPixel(5, 5, 9);
  // Well past a frame: the coarse clock the check reads may lag by a few milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  // The clock is looked at on every 16th key check.
  for (int i = 0; i < 16; ++i) m.PollKey();
  EXPECT_EQ(b.presents(), before + 1);
  for (int i = 0; i < 16; ++i) m.PollKey();  // nothing new
  EXPECT_EQ(b.presents(), before + 1);
}

TEST(MouseRead, PresentsOnlyWhatChanged) {
  RecordingBackend b;
  Machine m(b);
  m.screen.SetGraphicsMode();
  m.MouseShape(FirstPointer, 14, 7);
  Read(m);
  EXPECT_EQ(b.presents(), 1);
  Read(m);
  Read(m);
  EXPECT_EQ(b.presents(), 1);  // nothing changed
  EXPECT_TRUE(b.lastPoll().mayWait);

  // A change is shown before the next reading is taken.
  m.screen.SetPixel(10, 10, 4);
  b.events.clear();
  Read(m);
  ASSERT_EQ(b.events.size(), 2u);
  EXPECT_EQ(b.events[0].kind, RecordingBackend::Event::Present);
  EXPECT_EQ(b.events[0].frame.screen, &m.screen);
  EXPECT_EQ(b.events[1].kind, RecordingBackend::Event::Poll);
  EXPECT_EQ(b.events[1].pollKind, PollKind::MouseRead);
  EXPECT_TRUE(b.events[1].mayWait);
}

TEST(MouseRead, ThePointerFollowsTheDevice) {
  RecordingBackend b;
  Machine m(b);
  m.screen.SetGraphicsMode();
  EXPECT_EQ(m.MouseReset(), -1);
  m.MouseShape(SecondPointer, 14, 8);
  Read(m);
  const int shown = b.presents();

  // Hidden: moving it shows nothing.
  b.inputs = {At(101, 50)};
  Read(m);
  EXPECT_EQ(b.presents(), shown);

  m.MouseVisible(1);
  b.inputs = {At(201, 60, 1)};
  std::int16_t rawX = 0, y = 0, buttons = 0;
  m.MouseRead(rawX, y, buttons);
  EXPECT_EQ(rawX, 201);
  EXPECT_EQ(y, 60);
  EXPECT_EQ(buttons, 1);
  ASSERT_EQ(b.events.back().kind, RecordingBackend::Event::Present);
  const Frame& f = b.events.back().frame;
  EXPECT_TRUE(f.pointerVisible);
  EXPECT_EQ(f.pointerLeft, 100 - 7);  // hot spot pixel (7, 8) on screen pixel (100, 60)
  EXPECT_EQ(f.pointerTop, 60 - 8);
  EXPECT_EQ(f.pointer, SecondPointer);

  // A new shape at the same place is shown; the same shape again is not.
  const int before = b.presents();
  m.MouseShape(FirstPointer, 14, 7);
  Read(m);
  EXPECT_EQ(b.presents(), before + 1);
  m.MouseShape(FirstPointer, 14, 7);
  Read(m);
  EXPECT_EQ(b.presents(), before + 1);
  m.MouseVisible(0);
  Read(m);
  EXPECT_EQ(b.presents(), before + 2);
  EXPECT_FALSE(b.events.back().frame.pointerVisible);
}

TEST(MouseRead, ClosingTheWindowEndsThePoll) {
  RecordingBackend b;
  b.inputs = {DeviceInput{320, 100, 0, {}, true, {}}};
  Machine m(b);
  EXPECT_THROW(Read(m), WindowClosed);
  b.inputs = {DeviceInput{320, 100, 0, {}, true, {}}};
  EXPECT_THROW(m.PollKey(), WindowClosed);
}

TEST(WaitButtonsUp, ReadsUntilNoButtonIsDown) {
  ScriptBackend b;
  for (auto [buttons, reads] : {std::pair{2, 3}, std::pair{0, 1}, std::pair{1, 1}}) {
    ScriptBackend::Step step;
    step.buttons = buttons;
    step.reads = reads;
    b.add(step);
  }
  Machine m(b);
  m.WaitButtonsUp();
  EXPECT_EQ(b.mouseReads(), 4u);
  EXPECT_EQ(m.mouse().buttons(), 0);
}

TEST(ReadClock, GivesHundredths) {
  RecordingBackend b;
  Machine m(b);
  const std::vector<std::pair<double, double>> cases = {
      {3600.126, 3600.13}, {59.994, 59.99}, {0.0, 0.0}, {86399.996, 0.0}};
  for (auto [seconds, shown] : cases) {
    b.clock = seconds;
    EXPECT_DOUBLE_EQ(m.ReadClock(), shown) << seconds;
  }
}

// Keys typed while nothing takes them wait in the type-ahead, 15 at most, as in the keyboard
// buffer; a key without a character (NUL and its scan code) is one key.
TEST(TypeAhead, HoldsFifteenKeysAndDropsTheRest) {
  struct Case {
    std::string typed;
    std::vector<std::string> kept;
  };
  std::vector<std::string> letters;
  for (char c = 'a'; c < 'a' + 15; ++c) letters.emplace_back(1, c);
  const std::vector<std::string> arrows(15, std::string("\0H", 2));
  std::string typedArrows;
  for (int i = 0; i < 20; ++i) typedArrows += std::string("\0H", 2);
  for (const Case& c :
       {Case{"abcdefghijklmnopqrst", letters}, Case{typedArrows, arrows}, Case{"ab", {"a", "b"}}}) {
    ScriptBackend backend;
    ScriptBackend::Step step;
    step.keys = c.typed;
    step.reads = 50;
    backend.add(step);
    Machine m(backend);
    for (int i = 0; i < 40; ++i) Read(m);
    std::vector<std::string> taken;
    for (std::string key = m.PollKey(); !key.empty(); key = m.PollKey()) taken.push_back(key);
    EXPECT_EQ(taken, c.kept);
  }
}

}  // namespace morvin
