// The message box's part in drawing and input (internal to the toolkit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/screen/screen.h"

struct MsgBoxButton {
  const char* text;
  int16_t answer;
};
// Answers a box in place of the screen (the line mode, lines.h): told the box's host texts, its
// buttons, the default one and the cautious answer, it answers the button chosen.
using MsgBoxAnswerer = int16_t (*)(std::string_view message, std::string_view title,
                                   const std::vector<MsgBoxButton>& buttons, size_t defaultButton,
                                   int16_t cautious);
// Null: boxes are shown on the screen again.
void SetMsgBoxAnswerer(MsgBoxAnswerer answerer);

bool MsgBoxOpen();
void DrawMsgBoxes(CellGrid& grid, CursorState& cursor);
void MsgBoxInput(const InputEvent& event);
void ResetMsgBoxes();
