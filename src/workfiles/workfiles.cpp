#include "workfiles/workfiles.h"

#include <vector>

namespace {

constexpr Screen::Rect WholeScreen{0, 0, Screen::Width - 1, Screen::Height - 1};
// The normal view above the message rows.
constexpr Screen::Rect NormalSurroundings{0, 0, Screen::Width - 1, 183};

void EnterFullScreen(Program& p) {
  CaptureToFile(p, NormalSurroundings, IconFile);
  CaptureToFile(p, CanvasRect, NFullFile);
  p.screen().ClearDrawArea();
  PutFromFile(p, FullFile, 0, 0);
  SaveImageFile(p.dir, UndoFile, p.image, ImageBufferBytes);
  // The current canvas replaces the out-of-date canvas part of the stored picture.
  PutFromFile(p, NFullFile, CanvasRect.x1, CanvasRect.y1);
  CaptureToFile(p, WholeScreen, BlockFile);
  p.s.fullScreen = "Y";
}

void LeaveFullScreen(Program& p) {
  CaptureToFile(p, WholeScreen, FullFile);
  CaptureToFile(p, CanvasRect, NFullFile);
  p.screen().ClearDrawArea();
  PutFromFile(p, IconFile, 0, 0);
  PutFromFile(p, NFullFile, CanvasRect.x1, CanvasRect.y1);
  p.s.fullScreen = "N";
}

}  // namespace

void CaptureToFile(Program& p, const Screen::Rect& r, const char* file) {
  p.screen().CaptureBlock(r.x1, r.y1, r.x2, r.y2, p.image);
  SaveImageFile(p.dir, file, p.image, ImageBufferBytes);
}

void PutFromFile(Program& p, const char* file, int x, int y) {
  LoadImageFile(p.dir, file, p.image);
  p.screen().PutBlock(x, y, p.image, PutAction::Pset);
}

void SetUpWorkFiles(Program& p) {
  if (!p.dir.Exists(UndoFile)) CaptureToFile(p, WholeScreen, UndoFile);
  if (!p.dir.Exists(Undo2File)) CaptureToFile(p, CanvasRect, Undo2File);
  CaptureToFile(p, WholeScreen, FullFile);
  CaptureToFile(p, CanvasRect, NFullFile);
}

void SwitchView(Program& p) {
  p.m.MouseVisible(0);
  p.screen().ClearClip();
  // A switch that fails half-way (a full disk) must not leave a mixture of the two views on the
  // screen: what the canvas then shows would be taken for the picture and the real one lost.
  std::vector<std::uint8_t> shown(ImageBufferBytes);
  p.screen().CaptureBlock(0, 0, Screen::Width - 1, Screen::Height - 1, shown);
  const std::string view = p.s.fullScreen;
  try {
    if (view == "Y") {
      LeaveFullScreen(p);
    } else {
      EnterFullScreen(p);
    }
  } catch (const NumberedError&) {
    p.screen().PutBlock(0, 0, shown, PutAction::Pset);
    p.s.fullScreen = view;
    p.m.MouseVisible(1);
    throw;
  }
  p.m.MouseVisible(1);
}
