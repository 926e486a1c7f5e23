// A headless screen attached to a freshly reset toolkit and user-interface state, a record
// of the message boxes shown (their text and the four message-colour slots while open), and
// environment variables set for one test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/screen_headless.h"
#include "support/envvar.h"

struct ShownBox {
  std::string text;  // every row of the screen while it was open, joined by "\n"
  int16_t slots[4];  // slots 1, 2, 17 and 16 meanwhile
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Answers for the next message boxes: typed letters ("R" Retry, "C" Cancel) or Return.
  void Answer(const std::string& letters);
  // The boxes shown since the last call, then forgotten.
  std::vector<ShownBox> TakeBoxes();
  // Sets the machine's display to monochrome.
  void MonochromeDisplay();

  HeadlessScreen screen_;
  std::vector<ShownBox> boxes_;
  bool boxOpen_ = false;
};

bool Contains(const std::string& text, const std::string& part);
