// Every machine-file example of the user documentation is accepted as it stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "support/tempdir.h"

namespace {

// The fenced blocks of the document that begin with a section line.
std::vector<std::string> MachineExamples(const std::string& doc) {
  std::vector<std::string> blocks;
  size_t pos = 0;
  for (;;) {
    size_t open = doc.find("```\n", pos);
    if (open == std::string::npos) break;
    size_t close = doc.find("\n```", open + 4);
    if (close == std::string::npos) break;
    std::string block = doc.substr(open + 4, close + 1 - (open + 4));
    if (!block.empty() && block[0] == '[') blocks.push_back(block);
    pos = close + 4;
  }
  return blocks;
}

TEST(MachineDocs, ExamplesAreAccepted) {
  Bytes doc = ReadFileBytes(SourcePath("docs/machine.md"));
  ASSERT_FALSE(doc.empty());
  std::vector<std::string> examples = MachineExamples(std::string(doc.begin(), doc.end()));
  EXPECT_GE(examples.size(), 12u);
  for (const std::string& e : examples) EXPECT_EQ(MachineConfigure(e, "docs"), "") << e;
  ResetMachine();
}

}  // namespace
