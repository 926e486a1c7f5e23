// The demo installation that "kvt_rlb demo" writes: a complete KVT.RLB with a stand-in driver
// for every interface and a configuration record for each, a machine file describing a PC on
// which those drivers find their hardware, and a TESSEL.INI holding every setting with its
// default.
//
// The library's records are built here as bytes through the record accessors; the two text
// files are built as text. Nothing here touches a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoResource {
  std::string type;  // four characters
  int16_t id = 0;
  std::string name;  // empty: no name
  std::vector<uint8_t> data;
};

// The resources of the demo KVT.RLB in the order they are added; false (and out untouched)
// when a record could not be built.
[[nodiscard]] bool DemoResources(std::vector<DemoResource>* out);

// The machine file: printer ports at 0x378 and 0x278, an RBX card, the ASPI manager with two
// drives (the one DCFG 15 records as its primary drive is in its stacker table and reports a
// stacker) and Windows NT with two drives, the second in use.
[[nodiscard]] std::string DemoMachineFile();

// TESSEL.INI: the first line "[tessel]", then every option and colour key with its default.
[[nodiscard]] std::string DemoSettingsFile();
