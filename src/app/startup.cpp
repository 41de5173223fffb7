#include <filesystem>
#include <string>
#include <system_error>

#include "app/app.h"
#include "colour/colorbar.h"
#include "colour/palettefile.h"
#include "program/input.h"
#include "program/pointer.h"
#include "program/toolbar.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

// Where the pictures are: this directory when the program ran in the current one, else the
// directory by its name (started with --pictures or a directory from elsewhere).
std::string ClosingNotice(const Program& p) {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  const bool current = !ec && fs::equivalent(p.dir.path(), here, ec);
  return "MORVIN has ended. Your pictures are in " +
         (current ? std::string("this directory") : p.dir.path().string()) + ".";
}

// Whatever start-up left behind when it could not finish: the view files it may have made.
// A file that cannot be removed (a read-only directory) stays: it must not keep the program
// from ending, and there is no error handler left to report it.
void RemoveTemporaryFiles(Program& p) {
  for (const char* f : TemporaryFiles) {
    try {
      p.dir.Remove(f);
    } catch (const NumberedError&) {
    }
  }
}

// Names the file the error is about when it carries one (a work file that is another user's
// entry, say), so the user knows what to remove.
std::string StartUpMessage(const NumberedError& e, const char* what) {
  std::string message = std::string("MORVIN cannot start: ") + what;
  if (!e.file().empty()) message += ": " + e.file();
  return message + " (error " + std::to_string(e.number()) + ")";
}

}  // namespace

void StartUp(Program& p) {
  Screen& scr = p.screen();
  scr.PrintText("Welcome to MORVIN : The QuickBasic Graphics Generator!", true);
  scr.PrintText("", true);
  scr.PrintText("Please refer to MORVIN.DOC for commands.", true);
  scr.PrintText("Press any key to begin.", true);
  while (p.machine.PollKey().empty()) {
  }

  if (p.machine.MouseReset() == 0) {
    constexpr const char* line1 = "Sorry, a Microsoft Compatible Mouse is required.";
    constexpr const char* line2 =
        "Please check and make sure your device driver is loaded before loading MORVIN";
    scr.PrintText(line1, true);
    scr.PrintText(line2, true);
    p.machine.Present();
    throw StartUpFailure{std::string(line1) + "\n" + line2, 1};
  }

  scr.SetGraphicsMode();
  scr.PrintText("Loading...", true);
  try {
    StartUpPaletteLoad(p);
  } catch (const NumberedError& e) {
    throw StartUpFailure{StartUpMessage(e, "DEFAULT.PAL cannot be read or created"), 1};
  }
  scr.ClearDrawArea();
  try {
    SetUpWorkFiles(p);
  } catch (const NumberedError& e) {
    RemoveTemporaryFiles(p);
    throw StartUpFailure{StartUpMessage(e, "the work files cannot be written here"), 1};
  }
  scr.SetMessageArea(MessageRow, LastMessageRow);

  DrawState& s = p.state;
  s.fullScreen = false;
  s.flipAxis = "V";
  s.save.saveKind = "B";
  s.colorBank = 0;
  s.block.putAction = "P";
  s.foreColor = 15;
  s.backColor = 15;
  s.brush.brushKind = 0;

  try {
    LoadImageFile(p.dir, ToolsFile, p.image);
    scr.PutBlock(0, 0, p.image, PutAction::Pset);
  } catch (const NumberedError& e) {
    RemoveTemporaryFiles(p);
    throw StartUpFailure{StartUpMessage(e, "TOOLS.ICO is missing or damaged"), 1};
  }
  scr.DrawBox(CanvasLeft - 1, CanvasTop - 1, CanvasRight + 1, CanvasBottom + 1, 15);
  scr.FillBox(CurrentColourBox.x1, CurrentColourBox.y1, CurrentColourBox.x2, CurrentColourBox.y2,
              s.foreColor);
  DrawColorBar(p);
  p.machine.MouseVisible(1);
  ShowCrossPointer(p.machine);
  SetCanvasClip(scr);
}

void ExitProgram(Program& p) {
  RemoveTemporaryFiles(p);
  p.screen().ClearClip();
  p.screen().SetTextMode();
  p.screen().PrintText(ClosingNotice(p), true);
  p.machine.Present();
}

int RunProgram(Program& p, std::string& out, std::string& err) {
  try {
    StartUp(p);
    MainLoop(p);
  } catch (const StartUpFailure& f) {
    err += f.message + '\n';
    return f.status;
  } catch (const WindowClosed&) {
    // Closing the window is a confirmed Quit, wherever the program is, the welcome screen too.
    ExitProgram(p);
  } catch (const NumberedError& e) {
    // Only a failure inside the error handler itself gets here.
    RemoveTemporaryFiles(p);
    err += "MORVIN stopped: error " + std::to_string(e.number()) +
           " while reporting an earlier error\n";
    return 1;
  }
  out += ClosingNotice(p) + '\n';
  return 0;
}

}  // namespace morvin
