// The screen layer's own pieces: code page 437 glyphs and terminal key translation.
#include <gtest/gtest.h>

#include "platform/screen/screen.h"
#include "platform/screen/screen_ncurses_keys.h"

TEST(ScreenGlyphs, CodePage437MapsToUnicode) {
  struct Case {
    uint8_t ch;
    uint32_t cp;
  };
  const Case cases[] = {{0x00, 0x20},   {'A', 'A'},     {0x19, 0x2193}, {0x7F, 0x2302},
                        {0x80, 0x00C7}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
                        {0xC4, 0x2500}, {0xC9, 0x2554}, {0xD9, 0x2518}, {0xDA, 0x250C},
                        {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.cp) << int(c.ch);
  std::string s;
  AppendUtf8(s, 0x2500);
  EXPECT_EQ(s, "\xE2\x94\x80");
}

TEST(ScreenKeys, TerminalCharactersBecomeKeyEvents) {
  NcursesKeyCodes codes;
  struct Case {
    int c;
    int16_t key;
    int16_t shift;
    uint16_t ch;
  };
  const Case cases[] = {
      {'\t', keys::kTab, 0, 0}, {'\r', keys::kReturn, 0, '\r'},    {27, keys::kEscape, 0, 27},
      {'a', 'A', 0, 'a'},       {'B', 'B', keys::kShiftMask, 'B'}, {' ', keys::kSpace, 0, ' '},
      {'7', '7', 0, '7'},       {3, 'C', keys::kCtrlMask, 0},      {127, keys::kBack, 0, 8},
  };
  for (const Case& c : cases) {
    InputEvent e = TranslateNcursesKey(c.c, codes);
    EXPECT_EQ(e.kind, InputKind::kKey) << c.c;
    EXPECT_EQ(e.key, c.key) << c.c;
    EXPECT_EQ(e.shift, c.shift) << c.c;
    EXPECT_EQ(e.ch, c.ch) << c.c;
  }
  InputEvent alt = WithAlt(TranslateNcursesKey('b', codes));
  EXPECT_EQ(alt.key, 'B');
  EXPECT_EQ(alt.shift, keys::kAltMask);
  codes.altDown = 600;
  InputEvent down = TranslateNcursesKey(600, codes);
  EXPECT_EQ(down.key, keys::kDown);
  EXPECT_EQ(down.shift, keys::kAltMask);
}
