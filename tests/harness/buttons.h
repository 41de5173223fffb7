#pragma once

#include <array>
#include <string_view>

#include "program/layout.h"

namespace morvin {

// The toolbar as a user sees it, in screen pixels; shared by the headless scenarios and the
// real-window suite, and proven against the program's toolbar table.

// A point inside each toolbar button, the left column then the right one, top down: the order
// of the program's toolbar table.
inline constexpr Point QuitButton{9, 9};
inline constexpr Point EllipseButton{9, 25};
inline constexpr Point BoxButton{9, 45};
inline constexpr Point EraseButton{9, 65};
inline constexpr Point LoadButton{9, 85};
inline constexpr Point UndoButton{9, 102};
inline constexpr Point SprayButton{9, 120};
inline constexpr Point FlipButton{9, 140};
inline constexpr Point BrushButton{25, 9};
inline constexpr Point CircleButton{25, 25};
inline constexpr Point LineButton{25, 45};
inline constexpr Point FillButton{25, 65};
inline constexpr Point SaveButton{25, 85};
inline constexpr Point EraserButton{25, 100};
inline constexpr Point BlockButton{25, 120};
inline constexpr Point ZoomButton{25, 140};

// Each button's name on the toolbar, a point inside it, and where its highlight lights from.
struct ToolbarButton {
  const char* name;
  Point at;
  Point seed;
};
// Each button by what it does, then all sixteen in the order of the program's table.
namespace button {
inline constexpr ToolbarButton Quit{"L1", QuitButton, {1, 1}};
inline constexpr ToolbarButton Ellipse{"L2", EllipseButton, {1, 20}};
inline constexpr ToolbarButton Box{"L3", BoxButton, {1, 39}};
inline constexpr ToolbarButton Erase{"L4", EraseButton, {1, 58}};
inline constexpr ToolbarButton Load{"L5", LoadButton, {1, 77}};
inline constexpr ToolbarButton Undo{"L6", UndoButton, {1, 96}};
inline constexpr ToolbarButton Spray{"L7", SprayButton, {1, 114}};
inline constexpr ToolbarButton Flip{"L8", FlipButton, {1, 132}};
inline constexpr ToolbarButton Brush{"R1", BrushButton, {20, 1}};
inline constexpr ToolbarButton Circle{"R2", CircleButton, {20, 20}};
inline constexpr ToolbarButton Line{"R3", LineButton, {20, 39}};
inline constexpr ToolbarButton Fill{"R4", FillButton, {20, 58}};
inline constexpr ToolbarButton Save{"R5", SaveButton, {20, 77}};
inline constexpr ToolbarButton Eraser{"R6", EraserButton, {20, 96}};
inline constexpr ToolbarButton Block{"R7", BlockButton, {20, 114}};
inline constexpr ToolbarButton Zoom{"R8", ZoomButton, {20, 132}};
}  // namespace button
inline constexpr std::array ToolbarButtons{
    button::Quit,  button::Ellipse, button::Box,   button::Erase,  button::Load, button::Undo,
    button::Spray, button::Flip,    button::Brush, button::Circle, button::Line, button::Fill,
    button::Save,  button::Eraser,  button::Block, button::Zoom,
};

// Whether the entry is that button (names compared by value).
constexpr bool IsButton(const ToolbarButton& entry, const ToolbarButton& which) {
  return std::string_view(entry.name) == which.name;
}

}  // namespace morvin
