/*
 * Runs whole scripted sessions and checks how they start and end: files left in the directory,
 * pixels, text rows, exit status and printed text. A test prepares the directory and queues its
 * input on a Scenario first, then calls run(), and inspects the result afterwards. The tests
 * expect an empty status when the script runs out with the program still going, and a number when
 * the program ended. Sessions share no Scenario, but the current directory belongs to the whole
 * process and has to be put back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// What a scenario's directory holds before the run. A listing equal to this means that nothing was
// added, left behind or removed.
const std::vector<std::string> DataFiles{"DEFAULT.PAL", "TOOLS.ICO"};

TEST(StartUp, FirstRunMakesTheWorkFilesAndTheScreenLayout) {
  Scenario s;
  s.move(160, 150);
  EXPECT_FALSE(s.run().has_value());

  EXPECT_EQ(s.files(), (std::vector<std::string>{"DEFAULT.PAL", "FULL.TMP", "NFULL.TMP",
                                                 "TOOLS.ICO", "UNDO.BSV", "UNDO2.BSV"}));
  for (const char* f : {"FULL.TMP", "NFULL.TMP", "UNDO.BSV", "UNDO2.BSV"}) {
    // A 7-byte BSAVE header and the 64004 bytes of the image buffer make 64011. The canvas files
    // are as long as the whole-screen ones because the full buffer is written whatever the
    // rectangle.
    EXPECT_EQ(s.fileSize(f), 64011u) << f;
  }
  // The canvas frame, the current-colour box and a black canvas.
  for (auto [x, y] :
       {Point{50, 0}, Point{319, 0}, Point{50, 135}, Point{319, 135}, Point{180, 0}}) {
    EXPECT_EQ(s.pixel(x, y), 15) << x << "," << y;
  }
  EXPECT_EQ(s.pixel(240, 160), 15);
  EXPECT_EQ(s.pixel(100, 50), 0);
  // The welcome text was shown in the text mode first.
  EXPECT_EQ(s.screen().mode(), Screen::Mode::Graphics);
  const DrawState& d = s.state();
  EXPECT_FALSE(d.fullScreen);
  EXPECT_EQ(d.flipAxis, "V");
  EXPECT_EQ(d.save.saveKind, "B");
  EXPECT_EQ(d.block.putAction, "P");
  EXPECT_EQ(d.foreColor, 15);
  EXPECT_EQ(d.backColor, 15);
  EXPECT_EQ(d.boxFill, BoxFill::Outline);
  EXPECT_EQ(s.program().machine.mouse().hotX(), 14);
  EXPECT_EQ(s.program().machine.mouse().hotY(), 7);
  EXPECT_FALSE(s.screen().clip().has_value());  // the main loop runs without a clip
  // The toolbar's buttons are outlined in white with black seeds.
  EXPECT_EQ(s.pixel(0, 0), 15);
  // A lit button shows colour 7 inside, so black here also means that no button is started.
  EXPECT_EQ(s.pixel(1, 1), 0);
  EXPECT_EQ(s.pixel(20, 132), 0);
}

TEST(StartUp, KeepsUndoFilesOfAnEarlierRun) {
  Scenario s;
  // Stripes of x % 7 differ from the black start-up screen, so a fresh capture written over the
  // file would show in the comparison.
  const auto undo = PaintedBsv(
      320, 200, [](int x, int) { return x % 7; }, 64004);
  s.writeFile("UNDO.BSV", undo);
  s.move(160, 150);
  s.run();
  EXPECT_EQ(s.fileBytes("UNDO.BSV"), undo);
  EXPECT_EQ(s.fileSize("UNDO2.BSV"), 64011u);  // only the missing one made
}

TEST(StartUp, WithoutAMouseDriverEndsWithTwoMessagesAndTouchesNothing) {
  Scenario s;
  s.noMouse();
  const auto status = s.run();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_EQ(s.files(), DataFiles);
  EXPECT_EQ(s.screen().mode(), Screen::Mode::Text);
  EXPECT_EQ(s.textModeRow(1).substr(0, 54),
            "Welcome to MORVIN : The QuickBasic Graphics Generator!");
  EXPECT_EQ(s.textModeRow(3).substr(0, 40), "Please refer to MORVIN.DOC for commands.");
  EXPECT_EQ(s.textModeRow(4).substr(0, 23), "Press any key to begin.");
  // Searching backwards from position 0 can match only at the start of the row, so this is a test
  // for a prefix; the rest of the row is left open.
  EXPECT_EQ(s.textModeRow(5).substr(0, 48), "Sorry, a Microsoft Compatible Mouse is required.");
  EXPECT_EQ(s.textModeRow(6).rfind("Please check and make sure your device driver is loaded", 0),
            0u);
}

TEST(StartUp, WaitsForTheWelcomeKeyBeforeAnythingElse) {
  Scenario s;
  s.noWelcomeKey().move(160, 150);
  s.run();
  EXPECT_EQ(s.screen().mode(), Screen::Mode::Text);
  EXPECT_EQ(s.files(), DataFiles);
  // No mouse read and an unchanged directory together show that the wait comes before both the
  // mouse and the work files.
  EXPECT_EQ(s.backend().mouseReads(), 0u);
}

TEST(StartUp, MissingToolbarPictureEndsWithAMessage) {
  Scenario s;
  std::filesystem::remove(s.dir() / "TOOLS.ICO");
  s.move(160, 150);
  const auto status = s.run();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(s.stderrText().find("TOOLS.ICO"), std::string::npos);
  // SetUpWorkFiles makes the two .TMP files along with the undo files, so their absence shows that
  // this failed start removes them too, while the undo files stay.
  EXPECT_EQ(s.files(), (std::vector<std::string>{"DEFAULT.PAL", "UNDO.BSV", "UNDO2.BSV"}));
}

TEST(StartUp, UnwritableWorkFilesEndWithAMessageAndNoHalfWrittenFile) {
  Scenario s;
  s.move(160, 150);
  // 40000 is less than the 64011 bytes of a work file, so the first one, UNDO.BSV, fails part-way.
  // The listing below then proves that the partial output is gone.
  FileSizeLimit full(40000);
  const auto status = s.run();
  full.lift();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(s.stderrText().find("work files"), std::string::npos);
  EXPECT_EQ(s.files(), DataFiles);
}

TEST(StartUp, AWorkFileThatCannotBeReplacedIsNamed) {
  Scenario s;
  // The inner directory keeps FULL.TMP from being empty, so it can be neither removed as a plain
  // entry nor replaced by a file. The undo files are written before it, which makes it the first
  // name to fail.
  std::filesystem::create_directories(s.dir() / "FULL.TMP" / "KEEP");
  s.move(160, 150);
  const auto status = s.run();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  EXPECT_NE(s.stderrText().find("work files cannot be written here: FULL.TMP"), std::string::npos)
      << s.stderrText();
  EXPECT_TRUE(std::filesystem::is_directory(s.dir() / "FULL.TMP" / "KEEP"));
}

TEST(Quit, LeftAnswerEndsRemovingOnlyTheTemporaryFiles) {
  Scenario s;
  s.writeFile("PIC.BSV", PaintedBsv(2, 2, [](int, int) { return 1; }));
  // The name contains .TMP but does not end in it, so a clean-up that matched too loosely would
  // delete it.
  s.writeFile("NOTES.TMP2", {1, 2, 3});
  // The first click is on Quit; the second, with the left button and away from the toolbar, is the
  // yes.
  s.click(9, 9).click(100, 60);
  const auto status = s.run();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(s.files(), (std::vector<std::string>{"DEFAULT.PAL", "NOTES.TMP2", "PIC.BSV",
                                                 "TOOLS.ICO", "UNDO.BSV", "UNDO2.BSV"}));
  EXPECT_EQ(s.screen().mode(), Screen::Mode::Text);
  EXPECT_NE(s.textModeRow(1).find("MORVIN"), std::string::npos);
}

TEST(Quit, AnyOtherAnswerIsNoAndThePromptStays) {
  // Left and right together also count as no: only the left button alone confirms.
  for (int answer : {Scenario::Right, Scenario::Middle, Scenario::LeftRight}) {
    Scenario s;
    s.click(9, 9).click(100, 60, answer).move(120, 150);
    EXPECT_FALSE(s.run().has_value()) << answer;
    EXPECT_FALSE(s.state().quitRequested);
    EXPECT_EQ(s.row(24).substr(0, 18), "Quit: Sure(L=Yes)?") << answer;
    // The end of the program removes this file, so its presence shows that the clean-up has not
    // run.
    EXPECT_TRUE(s.exists("FULL.TMP"));
  }
}

TEST(Quit, NoPointerWhileTheQuestionWaits) {
  Scenario s;
  // The script stops with the question unanswered, so the pointer is seen as it is during the
  // wait.
  s.click(9, 9).move(100, 60);
  s.run();
  EXPECT_FALSE(s.program().machine.mouse().shown());
}

}  // namespace

// Closing the window ends the program as a confirmed Quit does, wherever it is: on the welcome
// screen, idle, at a question, in a typed answer, inside a tool.
TEST(CloseWindow, IsAConfirmedQuitEverywhere) {
  struct Case {
    const char* where;
    std::function<void(Scenario&)> before;
  };
  // The scripts stop in the middle of things: "B\rPI" answers the first question and leaves the
  // name without its Return, and the stroke is never released.
  const Case cases[] = {
      {"welcome screen", [](Scenario& s) { s.noWelcomeKey(); }},
      {"main loop", [](Scenario& s) { s.move(150, 60); }},
      {"quit question", [](Scenario& s) { s.click(9, 9); }},
      {"load prompt", [](Scenario& s) { s.click(9, 85).type("B\rPI"); }},
      {"line stroke", [](Scenario& s) { s.click(25, 45).press(100, 50).move(120, 60); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Scenario s;
    c.before(s);
    // Thrown at the point the earlier steps have reached, so it has to pass out through whatever
    // is waiting for input there.
    s.then([] { throw WindowClosed{}; });
    EXPECT_EQ(s.run(), std::optional<int>(0));
    // Run from elsewhere: the closing text names the directory.
    EXPECT_EQ(s.stdoutText(), "MORVIN has ended. Your pictures are in " + s.dir().string() + ".\n");
    EXPECT_EQ(s.screen().mode(), Screen::Mode::Text);
    for (const std::string& f : s.files()) EXPECT_EQ(f.find(".TMP"), std::string::npos) << f;
  }
}

// Run in the current directory, the closing text says so; run elsewhere, it names the directory,
// on the screen and on standard output alike.
namespace fs = std::filesystem;

TEST(ExitProgram, TheClosingTextNamesTheDirectoryWhenItIsNotTheCurrentOne) {
  for (const bool inIt : {true, false}) {
    SCOPED_TRACE(inIt ? "in the current directory" : "elsewhere");
    // Taken before the change and restored straight after the run, since later tests in this
    // process would otherwise start in the scenario's directory.
    const fs::path before = fs::current_path();
    Scenario s;
    if (inIt) fs::current_path(s.dir());
    s.click(QuitButton.x, QuitButton.y).click(150, 60);
    const std::optional<int> status = s.run();
    fs::current_path(before);
    EXPECT_EQ(status, std::optional<int>(0));
    const std::string where = inIt ? "this directory" : s.dir().string();
    EXPECT_EQ(s.stdoutText(), "MORVIN has ended. Your pictures are in " + where + ".\n");
    EXPECT_EQ(s.textModeRow(1).find(where), 39u);  // after "... are in "
  }
}

}  // namespace morvin
