// The plain file seam, which the programs link: no call is planned to fail, nothing is
// recorded (support_seam.h).
#include "platform/support_seam.h"

Injected SeamCall(FileCall) {
  return Injected::None;
}

bool SeamKernelCopy() {
  return true;
}

bool SeamRecording() {
  return false;
}

void SeamRecord(FileOpKind, const char*, const char*) {}

void SeamRecordOpen(const char*, uint16_t, int) {}

void SeamRecordHandle(int, const char*) {}

void SeamRecordClose(int) {}

void SeamRecordWritten(int, size_t) {}

std::string SeamHandlePath(int) {
  return {};
}
