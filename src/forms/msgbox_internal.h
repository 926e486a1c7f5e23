// The message box's part in drawing and input (internal to the toolkit).
#pragma once

#include "platform/screen/screen.h"

bool MsgBoxOpen();
void DrawMsgBoxes(CellGrid& grid, CursorState& cursor);
void MsgBoxInput(const InputEvent& event);
void ResetMsgBoxes();
