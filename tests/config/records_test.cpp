// The configuration records: every field at its offset, and no read or write outside the
// record it is given.
#include "config/records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Records, FieldBoundsNeverReachOutside) {
  struct Case {
    size_t size, offset, width;
    bool inside;
  };
  // An empty field may sit exactly at the end, but not beyond it. The SIZE_MAX cases catch a check
  // that adds offset and width: SIZE_MAX + 2 wraps to 1, which would pass for a record of 10
  // bytes.
  const Case cases[] = {
      {0, 0, 0, true},
      {0, 0, 1, false},
      {2, 0, 2, true},
      {2, 1, 2, false},
      {50, 48, 2, true},
      {50, 49, 2, false},
      {50, 51, 0, false},
      {10, SIZE_MAX, 2, false},
      {10, 2, SIZE_MAX, false},
      {SIZE_MAX, SIZE_MAX - 1, 2, false},
      {SIZE_MAX, SIZE_MAX - 2, 2, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldInside(c.size, c.offset, c.width), c.inside)
        << c.size << " " << c.offset << " " << c.width;
  }
  // A short record is neither read nor written past its end.
  Bytes record = {1, 2, 3, 0xEE};
  uint16_t v = 7;
  // The size given is 3 although the vector holds 4 bytes, so the 0xEE serves as a guard: a read
  // at offset 2 that ignored the size would give 0xEE03.
  EXPECT_TRUE(ReadU16At(record.data(), 3, 1, &v));
  EXPECT_EQ(v, 0x0302);
  v = 7;
  EXPECT_FALSE(ReadU16At(record.data(), 3, 2, &v));
  EXPECT_EQ(v, 7);
  // Byte 2 is inside the record, yet it must stay as well: a word that does not fit is not written
  // by halves.
  EXPECT_FALSE(WriteU16At(record.data(), 3, 2, 0xFFFF));
  EXPECT_EQ(record, (Bytes{1, 2, 3, 0xEE}));
  EXPECT_FALSE(ReadU16At(nullptr, 10, 0, &v));
  char text[5];
  EXPECT_FALSE(ReadTextAt(record.data(), 3, 0, 4, text));
}

// FieldFits agrees with FieldInside, and is a constant expression.
static_assert(FieldFits(50, 48, 2) && !FieldFits(50, 49, 2) && !FieldFits(10, SIZE_MAX, 2));

// What a fixed record lets a caller name: a field wholly inside, never one past the end, and no
// write through a record that is only read.
template <size_t Size, typename Byte, size_t At>
concept ReadsWordAt = requires(FixedRecord<Size, Byte> r) {
  // The concept is false only if U16 refuses the offset in its constraints. A static_assert in the
  // body of U16 would not turn it false, so moving the check there breaks the negated assertions
  // below.
  r.template U16<At>();
};
template <size_t Size, typename Byte, size_t At>
concept WritesWordAt = requires(FixedRecord<Size, Byte> r) {
  r.template SetU16<At>(0);
};
template <size_t Size, size_t At, size_t Width>
concept HasField = requires(FixedRecord<Size> r) {
  r.template Field<At, Width>();
};
template <size_t Size, size_t At>
concept ReadsByteAt = requires(FixedRecord<Size> r) {
  r.template U8<At>();
};

static_assert(ReadsWordAt<kRbxConfigInfoSize, uint8_t, kRbxDriveType>);
static_assert(ReadsWordAt<50, uint8_t, 48>);
static_assert(!ReadsWordAt<50, uint8_t, 49>);
// The offset plus 2 wraps to 1, so the compile-time check has to withstand the same overflow as
// FieldInside.
static_assert(!ReadsWordAt<50, uint8_t, SIZE_MAX>);
static_assert(ReadsWordAt<50, const uint8_t, 48>);
static_assert(WritesWordAt<50, uint8_t, 48>);
static_assert(!WritesWordAt<50, uint8_t, 49>);
// Offset 0 lies inside the record, so only the const byte type can be the reason for the refusal.
static_assert(!WritesWordAt<50, const uint8_t, 0>);
static_assert(HasField<kNtConfigSize, kNtProduct, kNtProductWidth>);
// The widest field that starts at kNtProduct ends with the record's last byte; one byte more is
// refused on the next line.
static_assert(HasField<kNtConfigSize, kNtProduct, kNtConfigSize - kNtProduct>);
static_assert(!HasField<kNtConfigSize, kNtProduct, kNtConfigSize - kNtProduct + 1>);
static_assert(!HasField<10, SIZE_MAX, 2>);
static_assert(ReadsByteAt<4, 3> && !ReadsByteAt<4, 4>);

TEST(Records, FixedRecordsReadAndWriteLittleEndianWordsBytesAndFields) {
  std::array<uint8_t, 6> bytes = {0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD};
  // Size and byte type are deduced from the array. The record is a view: const applies to the
  // view, and the setters below still change the array's own bytes.
  const FixedRecord record(bytes);
  EXPECT_EQ(record.U16<0>(), 0x1234);
  EXPECT_EQ(record.U16<4>(), 0xDDCC);
  EXPECT_EQ(record.U8<2>(), 0xAA);
  // Offset 1 is odd, so words need no alignment. The low byte 0xEF goes to byte 1 and 0xBE to byte
  // 2.
  record.SetU16<1>(0xBEEF);
  EXPECT_EQ(bytes, (std::array<uint8_t, 6>{0x34, 0xEF, 0xBE, 0xBB, 0xCC, 0xDD}));
  record.SetU8<5>(7);
  const auto field = record.Field<3, 3>();
  // The field points into the array itself, so it is valid only as long as the array is.
  EXPECT_EQ(field.data(), bytes.data() + 3);
  EXPECT_EQ(Bytes(field.begin(), field.end()), (Bytes{0xBB, 0xCC, 7}));
  const std::array<uint8_t, 2> stored = {0x01, 0x80};
  // The high bit is set, so a signed result would come out negative and fail.
  EXPECT_EQ(FixedRecord(stored).U16<0>(), 0x8001);
}

TEST(Records, TextFields) {
  Bytes record(12, 0xAA);
  // The two bytes left over in the six-byte field become 0, while the 0xAA on both sides must
  // survive.
  ASSERT_TRUE(WriteTextAt(record.data(), record.size(), 2, 6, "K260"));
  EXPECT_EQ(record, (Bytes{0xAA, 0xAA, 'K', '2', '6', '0', 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}));
  // Text longer than its field is cut without being reported: the call succeeds, stores four
  // characters and leaves no room for a NUL.
  ASSERT_TRUE(WriteTextAt(record.data(), record.size(), 8, 4, "TOOLONG"));
  EXPECT_EQ(std::string(record.begin() + 8, record.end()), "TOOL");
  // The reader adds the NUL itself, so the buffer needs one byte more than the field's width.
  char out[5];
  ASSERT_TRUE(ReadTextAt(record.data(), record.size(), 8, 4, out));  // no NUL inside the field
  EXPECT_STREQ(out, "TOOL");
  ASSERT_TRUE(ReadTextAt(record.data(), record.size(), 2, 4, out));
  EXPECT_STREQ(out, "K260");
}

TEST(Records, CardSlots) {
  Bytes card(28, 0);
  for (size_t s = 0; s < kCardSlots; ++s) {
    // A slot takes four bytes, the id word and then the size word. Slot 6 therefore starts at byte
    // 24 and holds 7 and 0x1006, whose low byte 6 is at 26.
    ASSERT_TRUE(CardSlotSet(card.data(), card.size(), s, static_cast<uint16_t>(s + 1),
                            static_cast<uint16_t>(0x1000 + s)));
  }
  EXPECT_EQ(card[0], 1);
  EXPECT_EQ(card[2], 0x00);
  EXPECT_EQ(card[3], 0x10);
  EXPECT_EQ(card[24], 7);
  EXPECT_EQ(card[26], 6);
  uint16_t id = 0, size = 0;
  ASSERT_TRUE(CardSlotGet(card.data(), card.size(), 6, &id, &size));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(size, 0x1006);
  EXPECT_FALSE(CardSlotGet(card.data(), card.size(), 7, &id, &size));
  EXPECT_FALSE(CardSlotSet(card.data(), card.size(), 7, 1, 1));
  // A short record: slot 1 is cut, and setting it leaves the record as it was.
  Bytes shortCard(6, 0x55);
  EXPECT_FALSE(CardSlotGet(shortCard.data(), shortCard.size(), 1, &id, &size));
  // Slot 1 covers bytes 4 to 7, so its id alone would still fit into these six bytes. The setter
  // has to check the whole slot before it writes the first word.
  EXPECT_FALSE(CardSlotSet(shortCard.data(), shortCard.size(), 1, 9, 9));
  EXPECT_EQ(shortCard, Bytes(6, 0x55));
}

TEST(Records, DriverHeaderAndLoadTimeCopies) {
  Bytes image(100, 0);
  // Five words, low byte first: the two magic words at 0 and 2, the version at 4, the entry point
  // at 6 and the info block at 8. A header thus needs 10 bytes, and 9 are refused below.
  image[0] = 0xEC;
  image[1] = 0xFD;
  image[2] = 0xCB;
  image[3] = 0x90;
  image[4] = 2;
  image[6] = 0x40;
  image[8] = 0x50;
  DriverHeader h;
  ASSERT_TRUE(ReadDriverHeader(image.data(), image.size(), &h));
  EXPECT_EQ(h.magic1, kDrvrMagicWord1);
  EXPECT_EQ(h.magic2, kDrvrMagicWord2);
  EXPECT_EQ(h.version, 2);
  EXPECT_EQ(h.entryPoint, 0x40);
  EXPECT_EQ(h.infoBlock, 0x50);
  EXPECT_TRUE(DriverHasMagic(image.data(), image.size()));
  EXPECT_FALSE(DriverHasMagic(image.data(), 3));
  EXPECT_FALSE(ReadDriverHeader(image.data(), 9, &h));
  image[2] = 0xCC;
  EXPECT_FALSE(DriverHasMagic(image.data(), image.size()));

  Bytes card(28);
  for (size_t i = 0; i < card.size(); ++i) card[i] = static_cast<uint8_t>(i + 1);
  const Bytes ccio = {9, 8, 7, 6, 5, 4, 3, 2};
  // The second magic word is still the spoiled one from above, and the copy succeeds all the same:
  // the Put functions do not check the magic, so a caller that cares must do so first.
  ASSERT_TRUE(DriverPutCard(image.data(), image.size(), card.data()));
  ASSERT_TRUE(DriverPutCcio(image.data(), image.size(), ccio.data()));
  EXPECT_EQ(Bytes(image.begin() + 20, image.begin() + 48), card);
  EXPECT_EQ(Bytes(image.begin() + 52, image.begin() + 60), ccio);
  // The copies end at bytes 60 and 48, so each size here is one byte too small.
  EXPECT_FALSE(DriverPutCcio(image.data(), 59, ccio.data()));
  EXPECT_FALSE(DriverPutCard(image.data(), 47, card.data()));
}

// Offsets may be odd, but at + 1 must be below size, because the indexing is unchecked.
Bytes Words(std::initializer_list<std::pair<size_t, uint16_t>> words, size_t size) {
  Bytes b(size, 0);
  for (auto [at, v] : words) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  return b;
}

TEST(Records, Rb6TableSearch) {
  struct Case {
    const char* name;
    Bytes image;
    bool found;
    size_t start;
  };
  // A table begins at the first of three adjacent words 0xEFAC, at any byte offset. A gap starts
  // the count anew, so in the fourth case the pair at 0 does not count and the result is 10.
  const std::vector<Case> cases = {
      {"at the start", Words({{0, 0xEFAC}, {2, 0xEFAC}, {4, 0xEFAC}}, 300), true, 0},
      {"odd offset", Words({{7, 0xEFAC}, {9, 0xEFAC}, {11, 0xEFAC}}, 300), true, 7},
      {"two, then a gap", Words({{0, 0xEFAC}, {2, 0xEFAC}, {6, 0xEFAC}}, 300), false, 0},
      {"two, a gap, three",
       Words({{0, 0xEFAC}, {2, 0xEFAC}, {10, 0xEFAC}, {12, 0xEFAC}, {14, 0xEFAC}}, 300), true, 10},
      {"four in a row", Words({{4, 0xEFAC}, {6, 0xEFAC}, {8, 0xEFAC}, {10, 0xEFAC}}, 300), true, 4},
      {"last word at the end", Words({{94, 0xEFAC}, {96, 0xEFAC}, {98, 0xEFAC}}, 100), true, 94},
      {"cut by the end", Words({{94, 0xEFAC}, {96, 0xEFAC}, {98, 0xEFAC}}, 100), false, 0},
      {"byte-swapped", Words({{0, 0xACEF}, {2, 0xACEF}, {4, 0xACEF}}, 300), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is the same as in the case before, but a size of 99 takes away the last word's
    // high byte. The size hangs on the case's name, so a rename has to be made here too.
    const size_t size = std::string(c.name) == "cut by the end" ? 99 : c.image.size();
    size_t start = 12345;
    EXPECT_EQ(FindRb6Table(c.image.data(), size, &start), c.found);
    if (c.found) {
      EXPECT_EQ(start, c.start);
    }
  }
  EXPECT_FALSE(FindRb6Table(nullptr, 10, nullptr));
}

TEST(Records, Rb6TableWordsOnlyInsideTheImage) {
  // With the table at 10, the settings lie 46, 92, 184 and 230 bytes after its start. The last one
  // ends at 242, exactly the image's size, so 241 makes the whole read fail.
  Bytes image = Words(
      {{10, 0xEFAC}, {12, 0xEFAC}, {14, 0xEFAC}, {56, 0x340}, {102, 1}, {194, 5}, {240, 3}}, 242);
  Rb6Settings s;
  ASSERT_TRUE(ReadRb6Table(image.data(), image.size(), 10, &s));
  EXPECT_EQ(s.ioAddress, 0x340);
  EXPECT_EQ(s.startStop, 1);
  EXPECT_EQ(s.irq, 5);
  EXPECT_EQ(s.driveAddress, 3);
  EXPECT_FALSE(ReadRb6Table(image.data(), 241, 10, &s));
  // Adding 46 to this start wraps around to 35, which is inside the image; the bounds check must
  // not be taken in by that.
  EXPECT_FALSE(ReadRb6Table(image.data(), image.size(), SIZE_MAX - 10, &s));
}

TEST(Records, RbxPatchArea) {
  // The filler is the mark's first letter, so the search meets a false beginning at each byte
  // before the real mark.
  Bytes image(64, 'I');
  std::memcpy(&image[30], "IOPATCHAREA", 11);
  image[41] = 0;
  image[42] = 0x80;
  image[43] = 0x02;
  image[48] = 6;
  image[49] = 0;
  size_t patch = 0;
  ASSERT_TRUE(FindRbxPatchArea(image.data(), image.size(), &patch));
  // The mark takes bytes 30 to 40 and one more byte follows it, so the area starts at 30 + 11 + 1
  // = 42. The I/O address is its first word and the type is the word 6 bytes in, at 48.
  EXPECT_EQ(patch, 42u);
  uint16_t io = 0, type = 0;
  ASSERT_TRUE(ReadRbxPatchArea(image.data(), image.size(), patch, &io, &type));
  EXPECT_EQ(io, 0x280);
  EXPECT_EQ(type, 6);
  EXPECT_FALSE(ReadRbxPatchArea(image.data(), 49, patch, &io, &type));
  // The mark must lie wholly inside the image.
  EXPECT_FALSE(FindRbxPatchArea(image.data(), 40, &patch));
  // The mark just fits, but the area it announces starts at 42, past this size. Finding it does
  // not promise that it can be read; ReadRbxPatchArea checks that separately.
  EXPECT_TRUE(FindRbxPatchArea(image.data(), 41, &patch));
  EXPECT_FALSE(FindRbxPatchArea(nullptr, 41, &patch));
}

// The searches as described, step by step, for images made of the marks' own bytes, so that
// nearly every offset begins a partial match: the library's searches give the same answers.
bool DescribedRb6Search(const Bytes& image, size_t size, size_t* start) {
  size_t position = 0;
  int count = 0;
  while (position + 2 <= size) {
    if ((image[position] | image[position + 1] << 8) == 0xEFAC) {
      // At the third match position is that of the third word, so the table starts 4 bytes before
      // it.
      if (++count == 3) {
        *start = position - 4;
        return true;
      }
      position += 2;
    } else {
      count = 0;
      // A single-byte step after a miss lets tables at odd offsets be found. The two-byte step
      // after a match skips nothing, since the byte passed over is 0xEF and a match starts with
      // 0xAC.
      position += 1;
    }
  }
  return false;
}

bool DescribedPatchSearch(const Bytes& image, size_t size, size_t* start) {
  const std::string mark = "IOPATCHAREA";
  // The sum stays on the left because size - 11 would wrap for images shorter than the mark.
  for (size_t position = 0; position + mark.size() <= size; ++position) {
    if (std::memcmp(image.data() + position, mark.data(), mark.size()) == 0) {
      *start = position + mark.size() + 1;
      return true;
    }
  }
  return false;
}

TEST(Records, SearchesFindWhatTheStepByStepSearchFinds) {
  // A fixed seed gives the same images in each run, so the number in a failure's trace can be
  // reproduced.
  uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the upper ones are used.
    return seed >> 16;
  };
  int rb6Found = 0, patchFound = 0;
  for (int n = 0; n < 4000; ++n) {
    SCOPED_TRACE(n);
    const size_t size = next() % 48;
    Bytes rb6(size), patch(size);
    for (size_t i = 0; i < size; ++i) {
      const uint8_t rb6Bytes[] = {0xAC, 0xEF, 0xAC, 0xEF, 0x00};
      rb6[i] = rb6Bytes[next() % 5];
      patch[i] = static_cast<uint8_t>("IOPATCHAREA"[next() % 11]);
    }
    // A whole table and a whole mark somewhere, half of the time.
    const uint8_t table[] = {0xAC, 0xEF, 0xAC, 0xEF, 0xAC, 0xEF};
    // The size test comes first because it also keeps size - 5 from wrapping. With size 6 the
    // remainder is always 0, the one place where a table fits.
    if (size >= 6 && next() % 2 != 0) std::memcpy(&rb6[next() % (size - 5)], table, 6);
    if (size >= 11 && next() % 2 != 0) std::memcpy(&patch[next() % (size - 10)], "IOPATCHAREA", 11);
    // The second pass takes off the last byte, which cuts a table or mark that ended there. An
    // empty image stays at 0 instead of wrapping.
    for (size_t cut : {size, size > 0 ? size - 1 : 0}) {
      // No image is longer than 47 bytes, so 99999 cannot be mistaken for an offset that was
      // found.
      size_t expected = 0, got = 99999;
      const bool found = DescribedRb6Search(rb6, cut, &expected);
      ASSERT_EQ(FindRb6Table(rb6.data(), cut, &got), found);
      if (found) {
        ASSERT_EQ(got, expected);
        ++rb6Found;
      }
      got = 99999;
      const bool patchAt = DescribedPatchSearch(patch, cut, &expected);
      ASSERT_EQ(FindRbxPatchArea(patch.data(), cut, &got), patchAt);
      if (patchAt) {
        ASSERT_EQ(got, expected);
        ++patchFound;
      }
    }
  }
  std::printf("%d and %d of 8000 searches found\n", rb6Found, patchFound);
  // If hardly any image held a table, both searches would agree by finding nothing; these floors
  // keep the comparison meaningful.
  EXPECT_GT(rb6Found, 2000);
  EXPECT_GT(patchFound, 2000);
}

TEST(Records, DriveEntriesAsFarAsTheTableHoldsThem) {
  // Three whole entries and the first 10 bytes of a fourth.
  Bytes table(32 * 3 + 10);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i + 1);
  uint8_t out[32];
  EXPECT_TRUE(CopyDriveEntry(table.data(), table.size(), 1, out));
  EXPECT_EQ(Bytes(out, out + 32), Bytes(table.begin() + 32, table.begin() + 64));
  // A cut entry returns false but still fills the buffer: the 10 bytes present, then 22 zeros.
  EXPECT_FALSE(CopyDriveEntry(table.data(), table.size(), 3, out));
  Bytes expected(32, 0);
  std::copy(table.begin() + 96, table.end(), expected.begin());
  EXPECT_EQ(Bytes(out, out + 32), expected);
  // The buffer is filled with 0xFF so that the zeros expected after the call can only come from
  // it.
  std::memset(out, 0xFF, sizeof out);
  EXPECT_FALSE(CopyDriveEntry(table.data(), table.size(), 0xFFFF, out));
  EXPECT_EQ(Bytes(out, out + 32), Bytes(32, 0));

  uint8_t entry[32];
  std::memset(entry, 0xEE, sizeof entry);
  WriteDefaultDriveEntry(entry);
  char name[15];
  ASSERT_TRUE(ReadTextAt(entry, 32, kDriveEntryName, kDriveEntryNameWidth, name));
  EXPECT_STREQ(name, "QB32xx/QB36xx");
  EXPECT_EQ(entry[13], 0);
  // Type 14 is also the index under which RbxDriveTypeName gives this same name, so the two have
  // to change together.
  EXPECT_EQ(entry[22] | entry[23] << 8, 14);
  EXPECT_EQ(entry[24] | entry[25] << 8, 1024);
  EXPECT_EQ(entry[26], 0);
  EXPECT_EQ(entry[14], 0xEE);  // bytes outside the named fields are left alone
  EXPECT_STREQ(RbxDriveTypeName(14), "QB32xx/QB36xx");
  EXPECT_STREQ(RbxDriveTypeName(0), "PE Streamer");
  EXPECT_STREQ(RbxDriveTypeName(15), "Cipher M995");
  // Types run from 0 to 15; beyond them the result is null and must be tested before use.
  EXPECT_EQ(RbxDriveTypeName(16), nullptr);
}

TEST(Records, LmqEntries) {
  Bytes config(256, 0);
  // Entries are 32 bytes apart, with the model at byte 8 and the stacker flag at byte 26 of each.
  std::memcpy(&config[32 + 8], "K260", 4);
  config[32 + 26] = 1;
  char model[5];
  ASSERT_TRUE(LmqEntryModel(config.data(), config.size(), 1, model));
  EXPECT_STREQ(model, "K260");
  uint8_t stacker = 0;
  ASSERT_TRUE(LmqEntryStackerGet(config.data(), config.size(), 1, &stacker));
  EXPECT_EQ(stacker, 1);
  ASSERT_TRUE(LmqEntryStackerSet(config.data(), config.size(), 2, 1));
  EXPECT_EQ(config[64 + 26], 1);
  // Entry 2 keeps its flag at 64 + 26 = 90, the first byte outside a record of 90 bytes.
  EXPECT_FALSE(LmqEntryStackerGet(config.data(), 90, 2, &stacker));
  EXPECT_FALSE(LmqEntryStackerSet(config.data(), config.size(), kLmqEntries, 1));
}

TEST(Records, AspiStackerList) {
  Bytes config(66 + 32 * 2, 0);
  config[64] = 3;  // claims three entries, holds two
  // The result is the smaller of what the count claims and what the record holds, so it can bound
  // a loop. AspiStackerCountGet returns the stored claim unchecked.
  EXPECT_EQ(AspiStackersInside(config.data(), config.size()), 2u);
  uint16_t count = 0;
  ASSERT_TRUE(AspiStackerCountGet(config.data(), config.size(), &count));
  EXPECT_EQ(count, 3);
  config[64] = 1;
  EXPECT_EQ(AspiStackersInside(config.data(), config.size()), 1u);
  // The count word takes bytes 64 and 65, so a record of 65 bytes has no whole count and yields no
  // entries.
  EXPECT_EQ(AspiStackersInside(config.data(), 65), 0u);
  // Entries of 32 bytes follow the 66 bytes of fixed part: 66 + 2 * 32 = 130.
  EXPECT_EQ(AspiStackerOffset(2), 130u);
  EXPECT_EQ(AspiConfigLength(0), 66u);
  EXPECT_EQ(AspiConfigLength(kAspiMaxStackers) <= kMaxConfigInfoSize, true);
  // kAspiMaxStackers is the largest count whose record still fits kMaxConfigInfoSize, so neither
  // constant can change alone.
  EXPECT_GT(AspiConfigLength(kAspiMaxStackers + 1), kMaxConfigInfoSize);
}

TEST(Records, CcioForms) {
  Bytes old(28);
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(0x10 + i);
  uint8_t current[8];
  std::memset(current, 0xAB, sizeof current);
  ASSERT_TRUE(CcioToCurrent(old.data(), old.size(), current));
  // Only the first seven bytes are carried over. The eighth keeps what the caller had there, so it
  // needs a value beforehand.
  EXPECT_EQ(Bytes(current, current + 8), (Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xAB}));
  EXPECT_FALSE(CcioToCurrent(old.data(), 6, current));
  EXPECT_EQ(CcioIdFor(kIfParallel, 0), 5);
  // The second argument counts in steps of 256: 5 + 1 * 256 = 261.
  EXPECT_EQ(CcioIdFor(kIfParallel, 1), 261);
  EXPECT_EQ(CcioIdFor(kIfLmq, 0), 20);
}

TEST(Records, InterfaceTable) {
  const uint16_t ids[] = {3, 4, 5, 10, 15, 20, 50};
  // The order of the table is fixed here as well as its content. The loop runs to kInterfaceCount,
  // so an added interface needs its id in the list above.
  for (size_t i = 0; i < kInterfaceCount; ++i) EXPECT_EQ(InterfaceTable()[i].id, ids[i]);
  EXPECT_STREQ(FindInterface(3)->createdName, "RB6_QM/3 Configuration Table");
  EXPECT_STREQ(FindInterface(10)->createdName, "RBX Configuration Table");
  EXPECT_STREQ(FindInterface(20)->createdName, "LMQ Configuration Table");
  EXPECT_STREQ(FindInterface(5)->configType, "CCIO");
  // Interface 4 is in the table but has no configuration type, unlike 7, which is not found at
  // all. Callers have to test for both nulls.
  EXPECT_EQ(FindInterface(4)->configType, nullptr);
  EXPECT_EQ(FindInterface(7), nullptr);
  EXPECT_EQ(StoredInterfaceId(kIfQm3), kIfRb6);
  EXPECT_EQ(StoredInterfaceId(kIfRbx), kIfRbx);
}

}  // namespace
