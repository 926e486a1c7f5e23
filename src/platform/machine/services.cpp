// The mouse driver, the keyboard flags and buffer, and the services the editor calls.
#include "platform/machine/services.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/state.h"

namespace {

// Linear addresses: segment 0x40 times 16 plus the offset, so 0040:0017 is 0x417.
constexpr uint32_t kKeyboardFlags = 0x417;
constexpr uint32_t kKeyboardHead = 0x41A;
constexpr uint32_t kKeyboardTail = 0x41C;
// Offsets from 0x400, as head and tail hold them. The end is exclusive, which leaves 16 two-byte
// slots.
constexpr uint16_t kBufferStart = 0x1E;
constexpr uint16_t kBufferEnd = 0x3E;

// The mouse driver's screen in text mode 80 x 25: 640 x 200 pixels, a cell 8 x 8.
constexpr int kMaxX = 639;
constexpr int kMaxY = 199;

int Clip(int v, int low, int high) {
  return std::min(std::max(v, low), high);
}

// Clips first, then rounds down to the cell's corner: (320, 100) is stored as (320, 96), and x =
// 639 as 632.
void PlaceMouse(MachineState& m, int x, int y) {
  m.mouseX = Clip(x, 0, kMaxX) & ~7;
  m.mouseY = Clip(y, 0, kMaxY) & ~7;
}

// Clipping to 16 bits keeps a far-off cell on its own side: cell 5000 gives 39992, held at 32767,
// where a plain cast would turn negative and land at the left edge.
int16_t CellRegister(int cell) {
  return static_cast<int16_t>(Clip((cell - 1) * 8, -32768, 32767));
}

}  // namespace

void MachineMouseCall(MouseRegs* r) {
  MachineState& m = Machine();
  // Without a driver the registers stay as the caller set them, so a reset leaves ax at 0.
  if (!m.spec.mouse) return;
  switch (r->ax) {
    case 0:  // reset: installed, two buttons, pointer in the middle of the screen
      r->ax = 0xFFFF;
      r->bx = 2;
      PlaceMouse(m, 320, 100);
      break;
    case 3:
      r->bx = 0;
      r->cx = static_cast<uint16_t>(m.mouseX);
      r->dx = static_cast<uint16_t>(m.mouseY);
      break;
    case 4: {
      // Read as signed, so 0xFFF8 is -8 and clips to 0, not to the far edge.
      PlaceMouse(m, static_cast<int16_t>(r->cx), static_cast<int16_t>(r->dx));
      TraceLine("mouse-move " + std::to_string(m.mouseX / 8 + 1) + " " +
                std::to_string(m.mouseY / 8 + 1));
      break;
    }
    default:
      break;
  }
}

// Sets the position directly, without a trace line or a test for a driver, unlike
// MachineMoveMouse. Clipping before the multiplication keeps the product small.
void MachineMouseTrack(int column, int row) {
  PlaceMouse(Machine(), (Clip(column, 1, 80) - 1) * 8, (Clip(row, 1, 25) - 1) * 8);
}

void MachineSetShiftKeys(bool leftShift, bool rightShift) {
  MachineState& m = Machine();
  uint8_t* memory = MachineMemory(m);
  // Clears just the two Shift bits; the other keyboard flags in this byte survive.
  uint8_t flags = static_cast<uint8_t>(memory[kKeyboardFlags] & ~3);
  if (rightShift) flags |= 1;
  if (leftShift) flags |= 2;
  memory[kKeyboardFlags] = flags;
}

bool MachineMonochrome() {
  // Both bits must be set; 0x20 alone is a colour mode.
  return (MachinePeekWord(0x40, 0x10) & 0x30) == 0x30;
}

void MachineSetMonochromeDisplay() {
  MachinePokeWord(0x40, 0x10, static_cast<uint16_t>(MachinePeekWord(0x40, 0x10) | 0x30));
  MachinePoke(0x40, 0x49, 7);
  MachinePokeWord(0x40, 0x63, 0x3B4);
}

bool MachineMicroChannel() {
  uint16_t segment = 0, offset = 0;
  if (!MachineSystemConfiguration(&segment, &offset)) return false;
  return (MachinePeek(segment, static_cast<uint16_t>(offset + 5)) & 0x02) != 0;
}

bool MachineShiftHeld() {
  return (MachinePeek(0x40, 0x17) & 0x03) != 0;
}

bool MachineMousePosition(int16_t* column, int16_t* row) {
  *column = 0;
  *row = 0;
  // Tested here because MachineMouseCall would return without filling cx and dx.
  if (!Machine().spec.mouse) return false;
  MouseRegs r;
  r.ax = 3;
  MachineMouseCall(&r);
  *column = static_cast<int16_t>(static_cast<int16_t>(r.cx) / 8 + 1);
  *row = static_cast<int16_t>(static_cast<int16_t>(r.dx) / 8 + 1);
  return true;
}

void MachineMoveMouse(int16_t column, int16_t row) {
  MouseRegs r;
  r.ax = 4;
  r.cx = static_cast<uint16_t>(CellRegister(column));
  r.dx = static_cast<uint16_t>(CellRegister(row));
  MachineMouseCall(&r);
}

void MachineSetKeyboardBuffer(uint8_t scan1, uint8_t char1, uint8_t scan2, uint8_t char2) {
  MachineState& m = Machine();
  MemWrite16(m, kKeyboardHead, kBufferStart);
  MemWrite16(m, 0x400 + kBufferStart, static_cast<uint16_t>(scan1 << 8 | char1));
  MemWrite16(m, 0x400 + kBufferStart + 2, static_cast<uint16_t>(scan2 << 8 | char2));
  // Head equal to tail means empty, so a tail four bytes past the head leaves exactly two
  // keystrokes waiting.
  MemWrite16(m, kKeyboardTail, kBufferStart + 4);
  TraceLine("keyboard-buffer " + std::to_string(scan1) + ":" + std::to_string(char1) + " " +
            std::to_string(scan2) + ":" + std::to_string(char2));
}

int MachineKeyboardBuffer(uint16_t* keys, int max) {
  MachineState& m = Machine();
  uint16_t head = MemRead16(m, kKeyboardHead);
  uint16_t tail = MemRead16(m, kKeyboardTail);
  int count = 0;
  // Head 0x3C and tail 0x20 yield the slots at 0x3C and 0x1E, so 2. The guard ends the walk after
  // 16 slots when the tail is a value that head never reaches, such as an odd one.
  for (int guard = 0; head != tail && guard < 16; ++guard) {
    if (head < kBufferStart || head >= kBufferEnd) break;
    // Counting continues past max, so the result can exceed the number of keys stored.
    if (count < max) keys[count] = MemRead16(m, 0x400u + head);
    ++count;
    head = static_cast<uint16_t>(head + 2);
    if (head >= kBufferEnd) head = kBufferStart;
  }
  return count;
}

bool MachineWindowsRunning() {
  uint16_t ax = MachineMultiplex(0x1600);
  uint8_t al = static_cast<uint8_t>(ax & 0xFF);
  // An al of 0x00 or 0x80 is no answer from Windows enhanced mode; the second call then decides,
  // with 0 meaning yes.
  if (al != 0x00 && al != 0x80) return true;
  return MachineMultiplex(0x4680) == 0;
}

uint16_t MachinePrinterPortBase(int number) {
  if (number < 1 || number > 4) return 0;
  // Two bytes per entry: number 1 reads offset 8, number 4 offset 14.
  return MachinePeekWord(0x40, static_cast<uint16_t>(8 + 2 * (number - 1)));
}
