// Lookups by id in large types, which go through the type's lookup order: they must find what
// a scan of the map in map order finds, after every kind of change, and without the order's
// memory.
#include <algorithm>
#include <cstring>
#include <random>

#include "fixture.h"
#include "reslib/lookup.h"

namespace {

// What the test expects of one type: its entries in map order, each told apart by its size.
struct Model {
  std::vector<std::pair<int16_t, uint16_t>> entries;  // id, size

  // The size of the first entry with the id in map order, or -1.
  int Find(int16_t id) const {
    for (const auto& e : entries) {
      if (e.first == id) return e.second;
    }
    return -1;
  }
};

class LookupTest : public ResLibTest {
 protected:
  // Every id from low to high is looked up in the current library and compared with model;
  // the library's type index and lookup orders then hold what they promise.
  static void ExpectLookups(const Model& model, int low, int high, const std::string& where) {
    ASSERT_EQ(LookupFault(CurResFile()), nullptr) << where << ", before the lookups";
    for (int id = low; id <= high; ++id) {
      ResEntry e;
      int16_t rc = GetResInfo("XTBL", static_cast<int16_t>(id), &e);
      int expected = model.Find(static_cast<int16_t>(id));
      if (expected < 0) {
        ASSERT_EQ(rc, RES_NOT_FOUND) << where << ": id " << id;
      } else {
        ASSERT_EQ(rc, 0) << where << ": id " << id;
        ASSERT_EQ(e.size, expected) << where << ": id " << id;
        ASSERT_EQ(e.id, id) << where;
      }
    }
    ASSERT_EQ(LookupFault(CurResFile()), nullptr) << where << ", after the lookups";
  }

  // A library with one small type and an XTBL type of count entries whose ids are shuffled,
  // every seventh one a duplicate of an earlier id; sizes are unique.
  Model WriteShuffled(int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int16_t> ids;
    for (int i = 0; i < count; ++i) ids.push_back(static_cast<int16_t>(i * 3 - 100));
    std::shuffle(ids.begin(), ids.end(), random);
    for (int i = 7; i < count; i += 7) ids[i] = ids[i - 5];
    Model model;
    std::vector<FixtureRes> res = {{"CARD", 1, Fill(28, 1)}};
    for (int i = 0; i < count; ++i) {
      const auto size = static_cast<uint16_t>(i + 1);
      res.push_back({"XTBL", ids[i], Fill(size, static_cast<uint8_t>(i))});
      model.entries.emplace_back(ids[i], size);
    }
    Write("lib.rlb", res);
    return model;
  }
};

TEST_F(LookupTest, ALargeTypeFindsTheFirstEntryInMapOrderAndNothingElse) {
  for (int count : {15, 16, 17, 300, 1500}) {
    Model model = WriteShuffled(count, static_cast<uint32_t>(count));
    int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(h, 1);
    ExpectLookups(model, -110, count * 3 - 90, "count " + std::to_string(count));
    EXPECT_EQ(CloseResFile(h), 0);
  }
}

// Adds, deletes and renumbers in a random order, and after each change compares every lookup
// with the model; then saves and checks the file.
TEST_F(LookupTest, LookupsFollowAddsDeletesAndRenumbers) {
  Model model = WriteShuffled(120, 5);
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  std::mt19937 random(11);
  uint16_t nextSize = 1000;
  std::vector<uint8_t*> added;
  for (int step = 0; step < 300; ++step) {
    const std::string where = "step " + std::to_string(step);
    const int kind = static_cast<int>(random() % 4);
    const auto at = static_cast<size_t>(random() % model.entries.size());
    const int16_t id = model.entries[at].first;
    if (kind == 0) {
      // A new id, or one in use (refused), or the next free one.
      const auto newId = static_cast<int16_t>(static_cast<int>(random() % 500) - 150);
      // The library keeps the caller's block, which the save writes: it holds the whole size.
      auto* block = static_cast<uint8_t*>(MemAlloc(nextSize));
      std::memset(block, static_cast<int>(step), nextSize);
      added.push_back(block);
      const int16_t given = step % 10 == 0 ? -1 : newId;
      int16_t rc = AddRes("XTBL", given, nullptr, block, nextSize);
      int16_t expectedId = given;
      if (given == -1) {
        expectedId = 0;
        while (model.Find(expectedId) >= 0) ++expectedId;
      }
      if (model.Find(expectedId) >= 0) {
        ASSERT_EQ(rc, ID_IN_USE) << where;
      } else {
        ASSERT_EQ(rc, 0) << where;
        model.entries.emplace_back(expectedId, nextSize++);
      }
    } else if (kind == 1 && model.entries.size() > 20) {
      // Deletes the first entry with the id, as the library does.
      ASSERT_EQ(DelRes("XTBL", id), 0) << where;
      for (size_t i = 0; i < model.entries.size(); ++i) {
        if (model.entries[i].first == id) {
          model.entries.erase(model.entries.begin() + static_cast<long>(i));
          break;
        }
      }
    } else {
      // Renumbers the first entry with the id, to a free id or one in use (refused).
      ResEntry e;
      ASSERT_EQ(GetResInfo("XTBL", id, &e), 0) << where;
      e.id = static_cast<int16_t>(static_cast<int>(random() % 500) - 150);
      int16_t rc = SetResInfo("XTBL", id, &e);
      if (e.id != id && model.Find(e.id) >= 0) {
        ASSERT_EQ(rc, ID_IN_USE) << where;
      } else {
        ASSERT_EQ(rc, 0) << where;
        for (auto& m : model.entries) {
          if (m.first == id) {
            m.first = e.id;
            break;
          }
        }
      }
    }
    ExpectLookups(model, -160, 360, where);
  }
  ASSERT_EQ(SaveResFile(1), 0);
  ASSERT_EQ(CloseResFile(1), 0);
  for (uint8_t* block : added) MemFree(block);
  ParsedLib p = ParseSavedLibrary(ReadFileBytes("lib.rlb"));
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.resources.size(), model.entries.size() + 1);
  for (size_t i = 0; i < model.entries.size(); ++i) {
    EXPECT_EQ(p.resources[i + 1].id, model.entries[i].first);
    EXPECT_EQ(p.resources[i + 1].data.size(), model.entries[i].second);
  }
}

// Without memory for the lookup order, or when it cannot grow, lookups scan the map and find
// the same entries; nothing is left behind.
TEST_F(LookupTest, LookupsWithoutMemoryForTheOrderFindTheSame) {
  Model model = WriteShuffled(64, 3);
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  MemFaultsPlan(1, true);
  ExpectLookups(model, -110, 100, "no memory from the start");
  ResetMemFaults();
  ExpectLookups(model, -110, 100, "order made");
  // The order cannot grow with an added entry: it goes, and the next lookup makes it anew.
  auto* block = static_cast<uint8_t*>(MemAlloc(4000));
  MemFaultsPlan(2);  // the map grows first, then the order
  ASSERT_EQ(AddRes("XTBL", 500, nullptr, block, 4000), 0);
  ResetMemFaults();
  model.entries.emplace_back(500, 4000);
  ExpectLookups(model, -110, 510, "after a failed growth");
  ASSERT_EQ(DelRes("XTBL", 500), 0);
  model.entries.pop_back();
  ExpectLookups(model, -110, 510, "after a delete");
  MemFree(block);
  // A type added when the orders cannot grow with it: every type's order goes, and the next
  // lookups make them anew.
  auto* table = static_cast<uint8_t*>(MemAlloc(10));
  ResetMemFaults();
  MemFaultsPlan(2);  // the type map grows first, then the orders
  ASSERT_EQ(AddRes("DTBL", 1, nullptr, table, 10), 0);
  ResetMemFaults();
  ExpectLookups(model, -110, 510, "after a type was added without the orders' growth");
  ResEntry added;
  ASSERT_EQ(GetResInfo("DTBL", 1, &added), 0);
  EXPECT_EQ(added.size, 10);
  ASSERT_EQ(DelRes("DTBL", 1), 0);
  MemFree(table);
}

// Renumbering every entry in map order by a small step, up and then down, as an update carries
// old tables: each lookup after each step finds what a scan finds, duplicates included.
TEST_F(LookupTest, RenumberingEveryEntryByASmallStepKeepsTheLookups) {
  for (int step : {5, -5, 8, -8, 1}) {
    Model model = WriteShuffled(120, static_cast<uint32_t>(40 + step));
    ASSERT_EQ(LoadResFile("lib.rlb"), 1);
    ExpectLookups(model, -110, 280, "before");
    for (size_t i = 0; i < model.entries.size(); ++i) {
      const std::string where = "step " + std::to_string(step) + ", entry " + std::to_string(i);
      const int16_t id = model.entries[i].first;
      // The library renumbers the first entry with the id; the model follows it.
      size_t first = 0;
      while (model.entries[first].first != id) ++first;
      ResEntry e;
      ASSERT_EQ(GetResInfo("XTBL", id, &e), 0) << where;
      e.id = static_cast<int16_t>(id + step);
      const int16_t rc = SetResInfo("XTBL", id, &e);
      if (model.Find(e.id) >= 0) {
        ASSERT_EQ(rc, ID_IN_USE) << where;
      } else {
        ASSERT_EQ(rc, 0) << where;
        model.entries[first].first = e.id;
      }
      ExpectLookups(model, -110, 280, where);
    }
    ASSERT_EQ(CloseResFile(1), 0);
  }
}

// Entries renumbered past nearly all the others, from the back of the order to its front and
// from the front to the back, many times over, as the two passes of an update over many tables
// do: each lookup after each step finds what a scan finds.
TEST_F(LookupTest, RenumberingPastNearlyEveryEntryKeepsTheLookups) {
  Model model = WriteShuffled(60, 9);
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  ExpectLookups(model, -400, 400, "before");
  int16_t low = -101;
  int16_t high = 300;
  for (int step = 0; step < 200; ++step) {
    const std::string where = "step " + std::to_string(step);
    // The highest id goes below every other and the lowest above, in runs longer than the free
    // places on either side of the order; every other step takes the one next to it instead.
    const bool toFront = step / 40 % 2 == 0;
    std::vector<int16_t> ids;
    for (const auto& m : model.entries) ids.push_back(m.first);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const size_t rank = step % 2 == 0 ? 0 : 1;
    const int16_t id = toFront ? ids[ids.size() - 1 - rank] : ids[rank];
    ResEntry e;
    ASSERT_EQ(GetResInfo("XTBL", id, &e), 0) << where;
    e.id = toFront ? low-- : high++;
    ASSERT_EQ(SetResInfo("XTBL", id, &e), 0) << where;
    for (auto& m : model.entries) {
      if (m.first == id) {
        m.first = e.id;
        break;
      }
    }
    ExpectLookups(model, low, high, where);
  }
  ASSERT_EQ(CloseResFile(1), 0);
}

// Types are found by code in libraries of many types, also where a type appears twice in the
// map (the first one is found), after types are added and removed, and without memory for the
// type index.
TEST_F(LookupTest, ManyTypesAreFoundByCodeAfterEveryChange) {
  std::vector<FixtureRes> res;
  std::vector<std::string> types;
  for (int t = 0; t < 40; ++t) {
    // Codes out of order: the first character varies least.
    const std::string type = {static_cast<char>('A' + t % 5), static_cast<char>('a' + t / 5), 'X',
                              'T'};
    types.push_back(type);
    for (int r = 0; r <= t % 3; ++r)
      res.push_back({type, static_cast<int16_t>(r), Fill(static_cast<uint16_t>(t + 1), 1)});
  }
  res.push_back({types[7], 9, Fill(99, 2)});  // types[7] again, after all others
  WriteFileBytes("lib.rlb", BuildLibraryInRuns(res).bytes);
  struct Case {
    std::string type;
    int16_t count;  // CountRes: the first entry's count, or TYPE_NOT_FOUND
    int16_t id;     // an id the first entry holds
  };
  std::vector<Case> cases;
  for (int t = 0; t < 40; ++t) cases.push_back({types[t], static_cast<int16_t>(t % 3 + 1), 0});
  cases.push_back({"ZZZZ", TYPE_NOT_FOUND, 0});
  cases.push_back({"AaX", TYPE_NOT_FOUND, 0});
  cases.push_back({"", TYPE_NOT_FOUND, 0});
  auto expectAll = [&](const std::string& where) {
    for (const Case& c : cases) {
      EXPECT_EQ(CountRes(1, c.type.c_str()), c.count) << where << ": " << c.type;
      if (c.count > 0) {
        ResEntry e;
        ASSERT_EQ(GetResInfo(c.type.c_str(), c.id, &e), 0) << where << ": " << c.type;
      }
    }
  };
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  ASSERT_EQ(CountTypes(1), 41);
  MemFaultsPlan(1, true);
  expectAll("without memory");
  ResetMemFaults();
  expectAll("opened");
  EXPECT_EQ(DataOf(types[7].c_str(), 9), Bytes{});  // the second entry of the type is not seen
  uint8_t block[4] = {1, 2, 3, 4};
  ASSERT_EQ(AddRes("AAAA", 1, nullptr, block, 4), 0);
  cases.push_back({"AAAA", 1, 1});
  expectAll("a type added");
  ASSERT_EQ(DelRes(types[0].c_str(), 0), 0);  // its only resource: the type goes
  cases[0].count = TYPE_NOT_FOUND;
  expectAll("a type removed");
  ASSERT_EQ(DelRes(types[7].c_str(), 0), 0);
  cases[7].count = 1;
  cases[7].id = 1;
  expectAll("a resource removed");
  ASSERT_EQ(CloseResFile(1), 0);
}

// A lookup repeated after a change in front of the place it found, or after a change of the
// entries with its id, finds the first entry with the id in map order again.
TEST_F(LookupTest, ALookupRepeatedAfterAChangeFindsTheFirstEntryAgain) {
  // Ids 0 to 29, then 10, 10 and 20 again: sizes tell the entries apart.
  std::vector<FixtureRes> res;
  for (int i = 0; i < 30; ++i) res.push_back({"XTBL", static_cast<int16_t>(i), Fill(1 + i, 1)});
  for (int i : {10, 10, 20}) res.push_back({"XTBL", static_cast<int16_t>(i), Fill(100 + i, 2)});
  struct Case {
    const char* change;
    int16_t (*apply)();
    int16_t id;       // looked up before and after the change
    uint16_t before;  // the size found before
    uint16_t after;   // the size found after (0: none)
  };
  const Case cases[] = {
      {"an entry in front deleted", [] { return DelRes("XTBL", 3); }, 10, 11, 11},
      {"the first of the id deleted", [] { return DelRes("XTBL", 10); }, 10, 11, 110},
      {"the first of the id renumbered away",
       [] {
         ResEntry e;
         int16_t rc = GetResInfo("XTBL", 20, &e);
         e.id = 200;
         return rc != 0 ? rc : SetResInfo("XTBL", 20, &e);
       },
       20, 21, 120},
      {"an entry in front renumbered behind",
       [] {
         ResEntry e;
         int16_t rc = GetResInfo("XTBL", 5, &e);
         e.id = 300;
         return rc != 0 ? rc : SetResInfo("XTBL", 5, &e);
       },
       10, 11, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Write("lib.rlb", res);
    ASSERT_EQ(LoadResFile("lib.rlb"), 1);
    ResEntry e;
    ASSERT_EQ(GetResInfo("XTBL", c.id, &e), 0);
    EXPECT_EQ(e.size, c.before);
    ASSERT_EQ(c.apply(), 0);
    for (int repeat = 0; repeat < 2; ++repeat) {
      ASSERT_EQ(GetResInfo("XTBL", c.id, &e), c.after == 0 ? RES_NOT_FOUND : 0);
      EXPECT_EQ(e.size, c.after);
    }
    ASSERT_EQ(CloseResFile(1), 0);
  }
}

}  // namespace
