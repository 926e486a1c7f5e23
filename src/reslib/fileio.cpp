/*
 * Makes a short positioned read a failure, with host error 0 because the host itself reported
 * none.
 */
#include "reslib/fileio.h"

#include "platform/support.h"
#include "reslib/rescodes.h"

int16_t ReadAt(int fh, uint32_t position, void* buffer, size_t size, int* hostError) {
  int unused = 0;
  int& error = hostError != nullptr ? *hostError : unused;
  error = 0;
  // Checked before the cast below, which would turn 65537 into 1.
  if (size > kMaxReadCount) return READ_ERROR;
  uint16_t got = 0;
  error = FileReadAt(fh, position, buffer, static_cast<uint16_t>(size), &got);
  if (error != 0 || got != size) return READ_ERROR;
  return 0;
}
