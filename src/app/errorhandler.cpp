#include "app/app.h"
#include "program/report.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// Back to the normal view. While the switch cannot write its files for want of room, the
// full-screen view stays and says so until the user has made room: giving up would lose the
// picture outside the canvas. A directory that refuses the files altogether would never let
// the switch succeed: the view goes back without them, and the failure is reported once.
void BackToNormalView(Program& p, const NumberedError& error) {
  while (InFullScreen(p)) {
    try {
      SwitchView(p);
    } catch (const NumberedError& e) {
      if (e.number() == err::DiskFull) {
        ReportKeepingPicture(p, ErrorMessage(p, e));
        continue;
      }
      LeaveFullScreenUnstored(p);
      if (e.number() != error.number()) ReportError(p, e);
    }
  }
}

}  // namespace

void ErrorHandler(Program& p, const NumberedError& error) {
  // The GIF errors arise only while the import shows the full-screen view; every error is
  // reported in the normal view.
  BackToNormalView(p, error);
  ReportError(p, error);
  // The failed operation may have hidden the pointer more than once; it must not stay hidden.
  while (!p.machine.mouse().shown()) p.machine.MouseVisible(1);
}

}  // namespace morvin
