#include "workfiles/workfiles.h"

#include <algorithm>
#include <array>
#include <vector>

#include "program/report.h"

namespace morvin {

namespace {

constexpr Screen::Rect WholeScreen{0, 0, Screen::Width - 1, Screen::Height - 1};

// The undo files are checked by the undo itself, which leaves the picture alone when one is
// damaged; they are not rebuilt.
bool KeepsCopy(std::string_view file) {
  return std::none_of(UndoFiles.begin(), UndoFiles.end(),
                      [file](const char* undo) { return DosDir::SameName(file, undo); });
}

void EnterFullScreen(Program& p) {
  CaptureToFile(p, NormalSurroundings, IconFile);
  CaptureToFile(p, CanvasRect, NFullFile);
  p.screen().ClearDrawArea();
  PutFromFile(p, FullFile, 0, 0);
  SaveWorkFile(p, UndoFile);
  // The current canvas replaces the out-of-date canvas part of the stored picture.
  PutFromFile(p, NFullFile, CanvasRect.x1, CanvasRect.y1);
  CaptureToFile(p, WholeScreen, BlockFile);
  p.state.fullScreen = true;
}

void LeaveFullScreen(Program& p) {
  CaptureToFile(p, WholeScreen, FullFile);
  CaptureToFile(p, CanvasRect, NFullFile);
  p.screen().ClearDrawArea();
  PutFromFile(p, IconFile, 0, 0);
  PutFromFile(p, NFullFile, CanvasRect.x1, CanvasRect.y1);
  p.state.fullScreen = false;
}

}  // namespace

void RefuseOwnFile(const Program& p, std::string_view name) {
  if (std::any_of(OwnFiles.begin(), OwnFiles.end(),
                  [&](const char* own) { return p.dir.SameFile(name, own); })) {
    RaiseError(err::BadFileName, std::string(name));
  }
}

void SaveWorkFile(Program& p, std::string_view file) {
  // The copy first: a write that fails (a full or read-only disk) must not take the picture
  // with it.
  if (KeepsCopy(file)) p.workCopies.insert_or_assign(std::string(file), p.image);
  SaveImageFile(p.dir, file, p.image, ImageBufferBytes, DosDir::Durability::Unflushed);
}

void CaptureToFile(Program& p, const Screen::Rect& r, const char* file) {
  p.screen().CaptureBlock(r.x1, r.y1, r.x2, r.y2, p.image);
  SaveWorkFile(p, file);
}

void PutFromFile(Program& p, const char* file, int x, int y) {
  const auto kept = p.workCopies.find(std::string_view(file));
  // A file whose last write failed is older than the copy, and that failure was reported.
  const bool unwritten = kept != p.workCopies.end() && p.dir.Unwritten(file);
  bool missing = false;
  if (!unwritten) {
    try {
      const std::size_t length = LoadImageFile(p.dir, file, p.image);
      // Anything but what the program wrote (zeros, another picture) counts as damage.
      if (kept == p.workCopies.end() || (length == ImageBufferBytes && p.image == kept->second)) {
        p.screen().PutBlock(x, y, p.image, PutAction::Pset);
        return;
      }
    } catch (const NumberedError& e) {
      if (kept == p.workCopies.end()) throw;
      missing = e.number() == err::FileNotFound;
    }
  }
  p.image = kept->second;
  p.screen().PutBlock(x, y, p.image, PutAction::Pset);
  try {
    SaveWorkFile(p, file);
  } catch (const NumberedError& e) {
    // The copy serves again next time; the file is written at the next chance. Why it could
    // not be is said once.
    if (!unwritten) ReportKeepingPicture(p, ErrorMessage(p, e));
    return;
  }
  if (!unwritten) {
    ReportKeepingPicture(
        p, std::string(file) + (missing ? " was missing" : " was damaged") + " and is rebuilt.");
  }
}

void SetUpWorkFiles(Program& p) {
  std::vector<std::string> work, data;
  for (const char* own : OwnFiles) {
    (DosDir::SameName(own, ToolsFile) || DosDir::SameName(own, DefaultPaletteFile) ? data : work)
        .emplace_back(own);
  }
  p.dir.SetOwnFiles(std::move(work), std::move(data));
  p.dir.RemoveDeadTemporaries();
  // The tool files of a run that was killed: every one is written before it is read.
  for (const char* left : ToolFiles) {
    try {
      p.dir.Remove(left);
    } catch (const NumberedError&) {
      // Not a file (a directory under the name): the first write reports it.
    }
  }
  if (!p.dir.Exists(UndoFile)) CaptureToFile(p, WholeScreen, UndoFile);
  if (!p.dir.Exists(Undo2File)) CaptureToFile(p, CanvasRect, Undo2File);
  CaptureToFile(p, WholeScreen, FullFile);
  CaptureToFile(p, CanvasRect, NFullFile);
}

void SwitchView(Program& p) {
  p.machine.MouseVisible(0);
  p.screen().ClearClip();
  // A switch that fails half-way (a full disk) must not leave a mixture of the two views on the
  // screen: what the canvas then shows would be taken for the picture and the real one lost.
  std::vector<std::uint8_t> shown(ImageBufferBytes);
  p.screen().CaptureBlock(0, 0, Screen::Width - 1, Screen::Height - 1, shown);
  const bool fullScreen = p.state.fullScreen;
  try {
    if (fullScreen) {
      LeaveFullScreen(p);
    } else {
      EnterFullScreen(p);
    }
  } catch (const NumberedError&) {
    p.screen().PutBlock(0, 0, shown, PutAction::Pset);
    p.state.fullScreen = fullScreen;
    p.machine.MouseVisible(1);
    throw;
  }
  p.machine.MouseVisible(1);
}

void LeaveFullScreenUnstored(Program& p) {
  Screen& scr = p.screen();
  p.machine.MouseVisible(0);
  scr.ClearClip();
  std::vector<std::uint8_t> canvas(ImageBufferBytes);
  scr.CaptureBlock(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2, canvas);
  scr.ClearDrawArea();
  PutFromFile(p, IconFile, 0, 0);
  scr.PutBlock(CanvasRect.x1, CanvasRect.y1, canvas, PutAction::Pset);
  p.state.fullScreen = false;
  p.machine.MouseVisible(1);
}

}  // namespace morvin
