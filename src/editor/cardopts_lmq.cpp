// The LMQ interface (DCFG 20): one check box, the forced stacker of the K260 entry among the
// first three entries of the table.
#include <algorithm>
#include <array>
#include <string_view>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"

using namespace panel;

namespace {

// DCFG 20 in the editor's buffer: eleven 32-byte entries.
constexpr size_t kLmqBufferSize = 352;

// The first of the entries the editor looks at that names the K260; false when none does.
bool FindK260(const uint8_t* config, size_t size, size_t* entry) {
  for (size_t e = 0; e < kLmqEntriesUsed; ++e) {
    char model[kLmqModelWidth + 1] = {};
    if (LmqEntryModel(config, size, e, model) && std::string_view(model) == kLmqStackerModel) {
      *entry = e;
      return true;
    }
  }
  return false;
}

void buildLMQ() {
  const Ctl check = Dlg().chkStopStart;
  Caption(check, "&Stacker Installed");
  Set(check, Prop::kTop, 0);
  MakeVisible(check);
  Tag(check, "Force drive to report that a stacker is installed.");
}

// Without a K260 entry the check box keeps the value it had.
int16_t getLMQ() {
  std::array<uint8_t, kLmqBufferSize> config{};
  if (!LoadRecord("DCFG", kIfLmq, config, {"getLMQ"})) return kTrue;
  size_t entry = 0;
  if (!FindK260(config.data(), config.size(), &entry)) return kTrue;
  uint8_t stacker = 0;
  (void)LmqEntryStackerGet(config.data(), config.size(), entry, &stacker);
  Set(Dlg().chkStopStart, Prop::kValue, stacker != 0 ? 1 : 0);
  return kTrue;
}

bool setLMQ() {
  std::array<uint8_t, kLmqBufferSize> config{};
  size_t size = 0;
  if (!LoadRecord("DCFG", kIfLmq, config, {"setLMQ", 1}, &size)) return false;
  // The whole record goes back, and at least up to the byte changed.
  size_t length = size;
  size_t entry = 0;
  if (FindK260(config.data(), config.size(), &entry)) {
    uint8_t stacker = 0;
    (void)LmqEntryStackerGet(config.data(), config.size(), entry, &stacker);
    (void)LmqEntryStackerSet(config.data(), config.size(), entry,
                             static_cast<uint8_t>(FlagFromCheck(stacker)));
    length = std::max(length, LmqEntryOffset(entry) + kLmqStacker + 1);
  }
  return StoreRecord("DCFG", kIfLmq, config, length, {"setLMQ", 2});
}

constexpr UnitKey kKeys[] = {
    {"lmq.stacker", &DialogControls::chkStopStart, KeyKind::kCheck, true, nullptr},
};
constexpr StoredRes kStores[] = {{"DCFG", kIfLmq}};

}  // namespace

extern const InterfaceUnit kLmqUnit;
const InterfaceUnit kLmqUnit = {
    .driverId = kIfLmq,
    .name = "LMQ",
    .build = buildLMQ,
    .get = getLMQ,
    .set = setLMQ,
    .tracked = kChangedCheck,
    .loadsDriver = true,
    .keys = kKeys,
    .stores = kStores,
};
