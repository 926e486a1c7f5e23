// Which requests reach the drivers in a flow, as the machine trace's driver lines show them.
#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"

namespace {

// Keeps the order of the trace. rfind from position 0 can match only at the very start, so a line
// that merely mentions "driver " further on is dropped.
std::vector<std::string> DriverLines(const std::vector<std::string>& trace) {
  std::vector<std::string> lines;
  for (const std::string& line : trace) {
    if (line.rfind("driver ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The requests expected when driver id is loaded. The tests compare whole lists, so an extra,
// missing or swapped request fails them.
std::vector<std::string> Loaded(int id) {
  const std::string d = "driver " + std::to_string(id);
  return {d + " 211 0x10000100", d + " 237 0x00000000", d + " 224 0x00000000",
          d + " 240 0x00000000"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(EditorTest, RestoringTheSelectionLoadsTheRecordedDriverOnly) {
  StartOn(10);
  EXPECT_EQ(DriverLines(Trace()), Loaded(10));
}

// The expected scan rests on the [aspi] section of kTestMachine, which has two drives, the second
// with a stacker; a change there can change this list.
TEST_F(EditorTest, TheAspiPanelScansTheDrivesAndAsksForTheStacker) {
  StartOn(15);
  const std::vector<std::string> scan = {"driver 15 205 0x10000300", "driver 15 204 0x10000300",
                                         "driver 15 213 0x00000000", "driver 15 204 0x10000300"};
  EXPECT_EQ(DriverLines(Trace()), Loaded(15) + scan);
}

TEST_F(EditorTest, ChoosingLmqAsksTheOldDriverAndLoadsTheNewOne) {
  StartOn(10);
  ChooseInterface(kIfLmq);
  EXPECT_EQ(DriverLines(Trace()),
            Loaded(10) + std::vector<std::string>{"driver 10 222 0x00000000"} + Loaded(20));
}

// Both choices are made after the start, so the four lines of driver 10 must stay the only ones.
TEST_F(EditorTest, ChoosingACardInterfaceRecordsItWithoutLoadingItsDriver) {
  StartOn(10);
  ChooseInterface(kIfRb6);
  ChooseInterface(kIfParallel);
  EXPECT_EQ(DriverLines(Trace()), Loaded(10));
}

// Here 213 comes before the first 204, unlike in the ASPI scan.
TEST_F(EditorTest, TheWindowsNtPanelScansUntilTheDriverHasNoMoreDrives) {
  StartOn(50);
  const std::vector<std::string> scan = {"driver 50 205 0x10000300", "driver 50 213 0x00000000",
                                         "driver 50 204 0x10000300", "driver 50 204 0x10000300"};
  EXPECT_EQ(DriverLines(Trace()), Loaded(50) + scan);
}

}  // namespace
