// Reading beat activations back from text, as beat_dump writes them and the fixture holds them.
#include <gtest/gtest.h>

#include "engine/beats/ActivationText.h"

// Feeds text held in memory to ReadActivationText and compares the rows, or the error string, that
// it gives back. Good text mixes headings, blank lines and rows split by tabs or spaces; bad text
// must return false with the exact message.
TEST(ActivationText, ReadsDumpsAndTablesSkippingText) {
  const std::string text =
      "Using internal audio decoder\n"
      "# frame\tno_beat\tbeat\tdownbeat\n"
      "0\t0.5\t0.25\t0.25\n"
      "\n"
      "0.01 1 0 0\r\n"
      "  2 0.9 1e-3 0.099\n";
  std::vector<std::array<float, 3>> rows;
  std::string why;
  ASSERT_TRUE(ReadActivationText(text, &rows, &why)) << why;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::array<float, 3>{0.5f, 0.25f, 0.25f}));
  EXPECT_EQ(rows[1], (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(rows[2], (std::array<float, 3>{0.9f, 0.001f, 0.099f}));
  // DecoderRows drops the first activation, no_beat, and keeps beat and downbeat: {0.9, 0.001,
  // 0.099} becomes {0.001, 0.099}.
  EXPECT_EQ(DecoderRows(rows)[2], (ActivationRow{0.001f, 0.099f}));
}

TEST(ActivationText, RejectsDamagedRowsWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "no activation rows"},
      {"# only a heading\n", "no activation rows"},
      {"0 0.5 0.5 0\n1 0.5 0.5\n", "line 2: expected a frame and three activations"},
      {"0 0.5 0.5 0 0.1\n", "line 1: expected a frame and three activations"},
      {"0 0.5 x 0\n", "line 1: expected a frame and three activations"},
      {"0 0.5 0.5 1.5\n", "line 1: activations lie between 0 and 1"},
      {"0 -0.1 0.5 0.5\n", "line 1: activations lie between 0 and 1"},
      {"0 0.5 nan 0.5\n", "line 1: expected a frame and three activations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // One row is there beforehand, so a text without rows must fail for what was read, not because
    // the vector is empty.
    std::vector<std::array<float, 3>> rows{{0.0f, 0.0f, 0.0f}};
    std::string why;
    EXPECT_FALSE(ReadActivationText(c.text, &rows, &why));
    EXPECT_EQ(why, c.error);
  }
}
