// ShiftResIds: every resource of a type renumbered by one step in map order, each as SetResInfo
// of it alone would be at that moment, with and without the memory the call would like.
#include <algorithm>
#include <numeric>

#include "fixture.h"
#include "reslib/lookup.h"

namespace {

enum class Memory { kEnough, kNone, kNoneForThePass };

struct ShiftCase {
  const char* what;
  std::vector<int16_t> ids;  // the XTBL ids in map order
  std::vector<uint16_t> deltas;
  Memory memory = Memory::kEnough;
};

std::vector<int16_t> Rising(int from, int count, int step = 1) {
  std::vector<int16_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(static_cast<int16_t>(from + i * step));
  return ids;
}

std::vector<int16_t> Shuffled(std::vector<int16_t> ids, size_t seed) {
  for (size_t i = ids.size(); i > 1; --i) std::swap(ids[i - 1], ids[(seed * 7919 + i * 31) % i]);
  return ids;
}

// The ids after the passes, worked out one entry after the other: an entry moves unless
// another entry has its new id at that moment. changed: which entries a pass moved (every
// entry, for a step of 0, which renumbers each to its own id).
std::vector<int16_t> Expected(std::vector<int16_t> ids, const std::vector<uint16_t>& deltas,
                              std::vector<bool>* changed) {
  changed->assign(ids.size(), false);
  for (uint16_t delta : deltas) {
    for (size_t r = 0; r < ids.size(); ++r) {
      const auto id = static_cast<int16_t>(static_cast<uint16_t>(ids[r]) + delta);
      bool used = false;
      for (size_t s = 0; s < ids.size(); ++s) used = used || (s != r && ids[s] == id);
      if (used) continue;
      ids[r] = id;
      (*changed)[r] = true;
    }
  }
  return ids;
}

class ShiftResIdsTest : public ResLibTest {};

TEST_F(ShiftResIdsTest, EachEntryMovesAsItsOwnRenumberingWould) {
  const ShiftCase cases[] = {
      {"rising, a step onto the next ids: only the last two move", Rising(0, 40), {2}},
      {"falling, a step of one: each frees the id of the next", Rising(39, 40, -1), {1}},
      {"the update's two passes", Rising(0, 1498), {0x4002, 0xC000}},
      {"the update's passes over ids in use at the other end", Rising(16380, 60), {0x4002, 0xC000}},
      {"shuffled, across the largest id", Shuffled(Rising(32700, 90), 3), {40}},
      {"shuffled, downwards across zero", Shuffled(Rising(-20, 70, 2), 5), {0xFFFB}},
      {"every other id, a step of two", Shuffled(Rising(0, 64, 2), 11), {2}},
      {"a small type", Shuffled(Rising(0, 9), 2), {3, 0xFFFF}},
      {"as large a type as is still small", Rising(15, 15, -1), {1}},
      {"the smallest ordered type", Rising(0, kOrderedTypeSize), {1, 0xFFFF}},
      {"a step of zero", Rising(0, 30), {0}},
      {"no memory at all", Shuffled(Rising(0, 50), 7), {1, 2}, Memory::kNone},
      {"no memory for the pass", Rising(49, 50, -1), {1}, Memory::kNoneForThePass},
      {"no memory for the pass, the update's steps",
       Rising(0, 200),
       {0x4002, 0xC000},
       Memory::kNoneForThePass},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FixtureRes> res = {{"CARD", 1, Fill(6, 1), "card"}};
    std::vector<std::string> names;
    for (size_t r = 0; r < c.ids.size(); ++r) {
      names.push_back(r % 3 == 0 ? std::string("T").append(std::to_string(r)) : std::string());
      res.push_back({"XTBL", c.ids[r], Fill(static_cast<uint16_t>(r + 1), static_cast<uint8_t>(r)),
                     names[r]});
    }
    Write("lib.rlb", res);
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(h, 1);
    // Half the tables loaded, so that data in memory and data in the file both stay.
    for (size_t r = 0; r < c.ids.size(); r += 2)
      ASSERT_NE(LoadRes("XTBL", c.ids[r], nullptr), nullptr);
    ResEntry info;
    ASSERT_EQ(GetResInfo("XTBL", c.ids[0], &info), 0);  // the lookup order is made
    for (uint16_t delta : c.deltas) {
      if (c.memory == Memory::kNone) MemFaultsPlan(1, true);
      if (c.memory == Memory::kNoneForThePass) MemFaultsPlan(1);
      ASSERT_EQ(ShiftResIds(h, "XTBL", delta), 0);
      ResetMemFaults();
      ASSERT_EQ(LookupFault(h), nullptr);
    }
    std::vector<bool> changed;
    const std::vector<int16_t> expected = Expected(c.ids, c.deltas, &changed);
    size_t r = 0;
    ASSERT_EQ(IterateRes(h, "XTBL",
                         [&](const ResEntry& e, ResFile&) -> int16_t {
                           EXPECT_EQ(e.id, expected[r]) << "entry " << r;
                           EXPECT_EQ(e.size, r + 1) << "entry " << r;
                           EXPECT_EQ((e.attributes & kResChanged) != 0, changed[r])
                               << "entry " << r;
                           EXPECT_EQ((e.attributes & kResLoaded) != 0, r % 2 == 0) << "entry " << r;
                           EXPECT_EQ(std::string(e.name != nullptr ? e.name : ""), names[r])
                               << "entry " << r;
                           ++r;
                           return 1;
                         }),
              0);
    ASSERT_EQ(r, c.ids.size());
    // Every id finds its own entry and its data; the ids left behind find nothing.
    for (size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(DataOf("XTBL", expected[k]),
                Fill(static_cast<uint16_t>(k + 1), static_cast<uint8_t>(k)))
          << "entry " << k;
    }
    for (int16_t id : c.ids) {
      if (std::find(expected.begin(), expected.end(), id) == expected.end()) {
        EXPECT_EQ(GetResInfo("XTBL", id, &info), RES_NOT_FOUND) << "id " << id;
      }
    }
    ASSERT_EQ(DataOf("CARD", 1), Fill(6, 1));
    ASSERT_EQ(LookupFault(h), nullptr);
    ASSERT_EQ(CloseResFile(h), 0);
  }
}

// Repeated ids are refused with nothing changed; so are a missing type and library.
TEST_F(ShiftResIdsTest, RefusesRepeatedIdsAndWhatIsNotThere) {
  for (int count : {6, 40}) {
    SCOPED_TRACE(count);
    std::vector<FixtureRes> res;
    for (int r = 0; r < count; ++r) {
      res.push_back({"XTBL", static_cast<int16_t>(r == count - 1 ? 2 : r), Fill(4, 1)});
    }
    Write("lib.rlb", res);
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(h, 1);
    EXPECT_EQ(ShiftResIds(h, "XTBL", 5), ID_IN_USE);
    EXPECT_EQ(ResError(), ID_IN_USE);
    int r = 0;
    ASSERT_EQ(IterateRes(h, "XTBL",
                         [&](const ResEntry& e, ResFile&) -> int16_t {
                           EXPECT_EQ(e.id, r == count - 1 ? 2 : r);
                           EXPECT_EQ(e.attributes & kResChanged, 0);
                           ++r;
                           return 1;
                         }),
              0);
    EXPECT_EQ(ShiftResIds(h, "DCFG", 5), TYPE_NOT_FOUND);
    EXPECT_EQ(ShiftResIds(static_cast<int16_t>(h + 1), "XTBL", 5), BAD_RES_REF);
    ASSERT_EQ(LookupFault(h), nullptr);
    ASSERT_EQ(CloseResFile(h), 0);
  }
}

}  // namespace
