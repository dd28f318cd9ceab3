// The tagged field encoding: exact bytes of every writer, reads back, and reads that must fail.
#include <gtest/gtest.h>

#include <functional>

#include "formats/tagged/TaggedField.h"
#include "tests/formats/TaggedStreamHelpers.h"

using testformats::Hex;

namespace {

// Tells the readers and writers the machine's byte order. The expected bytes are big-endian on
// every host, so no test here depends on the machine.
const bool kHost = HostIsBigEndian();

// Runs one writer on an empty buffer, so the result holds that field's bytes and nothing else.
TaggedBytes Written(const std::function<void(TaggedBytes&)>& write) {
  TaggedBytes out;
  write(out);
  return out;
}

}  // namespace

TEST(TaggedField, WritersProduceTheDocumentedBytes) {
  // A field is a 2-byte tag, a 4-byte payload length and the payload, all big-endian: tag 40 with
  // a u64 starts 00 28, then 00 00 00 08. Empty strings and vectors still write the six header
  // bytes with length 0, but an empty list writes nothing at all.
  struct Case {
    const char* name;
    std::function<void(TaggedBytes&)> write;
    const char* hex;
  };
  const std::vector<Case> cases = {
      {"u32 version", [](TaggedBytes& o) { WriteU32Field(kHost, 1, 9, o); },
       "00 01 00 00 00 04 00 00 00 09"},
      {"u32 negative", [](TaggedBytes& o) { WriteU32Field(kHost, 1, -3, o); },
       "00 01 00 00 00 04 FF FF FF FD"},
      {"f64", [](TaggedBytes& o) { WriteF64Field(kHost, 4, 1.5, o); },
       "00 04 00 00 00 08 3F F8 00 00 00 00 00 00"},
      {"u64", [](TaggedBytes& o) { WriteU64Field(kHost, 40, 0x0102030405060708ull, o); },
       "00 28 00 00 00 08 01 02 03 04 05 06 07 08"},
      {"empty string", [](TaggedBytes& o) { WriteStringField(kHost, 2, "", o); },
       "00 02 00 00 00 00"},
      {"string", [](TaggedBytes& o) { WriteStringField(kHost, 2, "abc", o); },
       "00 02 00 00 00 03 61 62 63"},
      {"byte", [](TaggedBytes& o) { WriteByteField(kHost, 39, true, o); }, "00 27 00 00 00 01 01"},
      {"bytes", [](TaggedBytes& o) { WriteBytesField(kHost, 43, {0xAA, 0xBB}, o); },
       "00 2B 00 00 00 02 AA BB"},
      {"u16 vector",
       [](TaggedBytes& o) { WriteU16VectorField(kHost, 24, std::vector<int16_t>{39, 40}, o); },
       "00 18 00 00 00 04 00 27 00 28"},
      {"empty u16 vector",
       [](TaggedBytes& o) { WriteU16VectorField(kHost, 24, std::vector<int16_t>{}, o); },
       "00 18 00 00 00 00"},
      {"f32 vector",
       [](TaggedBytes& o) { WriteF32VectorField(kHost, 27, std::vector<float>{0.5f}, o); },
       "00 1B 00 00 00 04 3F 00 00 00"},
      {"signed byte vector",
       [](TaggedBytes& o) { WriteByteVectorField(kHost, 55, std::vector<int8_t>{-1, 2}, o); },
       "00 37 00 00 00 02 FF 02"},
      {"u32 vector",
       [](TaggedBytes& o) { WriteU32VectorField(kHost, 13, std::vector<int32_t>{40, -2}, o); },
       "00 0D 00 00 00 08 00 00 00 28 FF FF FF FE"},
      {"f64 vector",
       [](TaggedBytes& o) { WriteF64VectorField(kHost, 25, std::vector<double>{-2.0}, o); },
       "00 19 00 00 00 08 C0 00 00 00 00 00 00 00"},
      {"u64 vector",
       [](TaggedBytes& o) { WriteU64VectorField(kHost, 9, std::vector<uint64_t>{1}, o); },
       "00 09 00 00 00 08 00 00 00 00 00 00 00 01"},
      {"empty list", [](TaggedBytes& o) { WriteListField(kHost, 44, {}, o); }, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(c.write), Hex(c.hex)) << c.name;
  }
}

TEST(TaggedField, ListFieldFramesEachEntryWithItsLength) {
  TaggedBytes entry;
  WriteU32VectorField(kHost, 1, std::vector<int32_t>{3, 4, 5}, entry);
  WriteF64Field(kHost, 2, 1.0, entry);
  WriteF64Field(kHost, 3, 1.5, entry);
  // The vector takes 6 + 3 * 4 = 18 bytes and each f64 field 6 + 8 = 14, together 46.
  ASSERT_EQ(entry.size(), 46u);

  TaggedBytes out;
  WriteListField(kHost, 44, {entry}, out);
  // The list adds its own 6-byte header and a 4-byte length before the entry: 6 + 4 + 46 = 56.
  ASSERT_EQ(out.size(), 56u);
  // The field length 0x32 is 50 and counts the entry's length prefix; the entry length 0x2E is 46
  // and does not.
  EXPECT_EQ(TaggedBytes(out.begin(), out.begin() + 10), Hex("00 2C 00 00 00 32 00 00 00 2E"));
  EXPECT_EQ(TaggedBytes(out.begin() + 10, out.end()), entry);
}

TEST(TaggedField, ScalarsReadBackWithTheirSign) {
  const TaggedBytes stream = Hex("FF FF FF FD 3F F8 00 00 00 00 00 00 02");
  int32_t integer = 0;
  double real = 0;
  bool flag = false;
  // The arguments after the buffer are length and start, and the result is the offset just past
  // the value. That makes 4 the start of the next read, and 12 the start of the one after.
  EXPECT_EQ(ReadScalarValue(kHost, stream, 4, 0, integer), 4);
  EXPECT_EQ(integer, -3);
  EXPECT_EQ(ReadScalarValue(kHost, stream, 8, 4, real), 12);
  EXPECT_EQ(real, 1.5);
  EXPECT_EQ(ReadScalarValue(kHost, stream, 1, 12, flag), 13);
  EXPECT_TRUE(flag);  // any byte but 0 is true
}

TEST(TaggedField, FailedScalarReadsStoreNothing) {
  const TaggedBytes stream = Hex("00 00 00 07");
  int32_t value = 42;
  // Four bytes from offset 1 would end at 5 in a buffer of 4.
  EXPECT_THROW(ReadScalarValue(kHost, stream, 4, 1, value), std::out_of_range);
  EXPECT_THROW(ReadScalarValue(kHost, stream, 2, 0, value), std::out_of_range);  // wrong width
  // Checked after both throws: the old value must survive either kind of failure.
  EXPECT_EQ(value, 42);
}

TEST(TaggedField, PayloadRunningPastTheEndAppendsWhatIsThereThenThrows) {
  const TaggedBytes stream = Hex("61 62 63");
  std::string text = "x";
  // Length 5 from offset 1 finds just "bc". The read appends to what the string already holds, so
  // a caller that catches the error is left with a partly extended value.
  EXPECT_THROW(ReadStringValue(stream, 5, 1, text), std::out_of_range);
  EXPECT_EQ(text, "xbc");
  TaggedBytes bytes;
  EXPECT_EQ(ReadBytesValue(stream, 2, 1, bytes), 3);
  EXPECT_EQ(bytes, Hex("62 63"));
  // Here even the start lies beyond the data.
  EXPECT_THROW(ReadBytesValue(stream, 1, 7, bytes), std::out_of_range);
}

TEST(TaggedField, VectorsReadWholeElementsAndRejectLengthsBeyondTheBuffer) {
  const TaggedBytes stream = Hex("00 27 00 28 FF");
  std::vector<int16_t> keys = {9, 9, 9};
  // Length 5 holds two 2-byte elements and one spare byte. The spare is ignored, and the returned
  // offset is 4, after the last whole element, not 5. Unlike the string read, this one replaces
  // the old contents.
  EXPECT_EQ(ReadVectorField(kHost, stream, 5, 0, keys), 4);
  EXPECT_EQ(keys, (std::vector<int16_t>{39, 40}));

  // A declared length far beyond the data is an error before anything is allocated.
  std::vector<int32_t> numbers;
  EXPECT_THROW(ReadVectorField(kHost, stream, 0xFFFFFFF0u, 0, numbers), std::out_of_range);
  std::vector<double> reals;
  // A multiple of 8 that fits a signed 32-bit integer, so it is the size of the buffer that rules
  // it out.
  EXPECT_THROW(ReadU64VectorValue(kHost, stream, 0x7FFFFFF8u, 0, reals), std::out_of_range);
  EXPECT_TRUE(numbers.empty());
  EXPECT_TRUE(reals.empty());
}

TEST(TaggedField, PayloadsTooLongToReadBackAreRefused) {
  // The limit is the largest signed 32-bit value, matching the int32_t offsets that the field
  // callbacks return.
  EXPECT_EQ(CheckedPayloadLength(0x7FFFFFFFu), 0x7FFFFFFFu);
  EXPECT_THROW(CheckedPayloadLength(0x80000000u), std::length_error);
}

namespace {

// A reader that knows tags 1 (u32) and 2 (string), as a web-service reply reader would.
struct SmallMessage {
  int32_t number = 0;
  std::string text;
};

// The callback returns the offset after the value it read, or kSkipField to let the stream reader
// step over the payload by its declared length. Fields that never appear keep the defaults of
// SmallMessage.
SmallMessage ReadSmallMessage(const TaggedBytes& buffer) {
  SmallMessage message;
  const bool host = HostIsBigEndian();
  ReadFieldStream(buffer, [&](const TaggedFieldView& field) -> int32_t {
    switch (field.tag) {
      case 1: return ReadScalarValue(host, buffer, field.length, field.start, message.number);
      case 2: return ReadStringValue(buffer, field.length, field.start, message.text);
      default: return kSkipField;
    }
  });
  return message;
}

}  // namespace

TEST(TaggedField, StreamReaderSkipsUnknownTagsAndThrowsOnDamage) {
  EXPECT_EQ(ReadSmallMessage({}).number, 0);

  // Tag 0x63 is unknown, so its two payload bytes are passed over and the next header is read
  // right behind them.
  SmallMessage message = ReadSmallMessage(Hex("00 63 00 00 00 02 AA BB 00 01 00 00 00 04 00 00 00 07"));
  EXPECT_EQ(message.number, 7);

  // Same tag twice: a scalar keeps the later value, a string gets both payloads.
  message = ReadSmallMessage(Hex("00 01 00 00 00 04 00 00 00 07 00 01 00 00 00 04 00 00 00 08"
                                 "00 02 00 00 00 01 61 00 02 00 00 00 01 62"));
  EXPECT_EQ(message.number, 8);
  EXPECT_EQ(message.text, "ab");

  // An unknown field running past the end just ends the stream.
  message = ReadSmallMessage(Hex("00 01 00 00 00 04 00 00 00 07 00 63 FF FF FF FF 00"));
  // The number read before the damaged field is kept, and nothing is thrown.
  EXPECT_EQ(message.number, 7);

  // The header is cut off, with three of its four length bytes present. Below, a known tag
  // promises four bytes and has two. Both throw, whereas the unknown field above ended the stream
  // quietly.
  EXPECT_THROW(ReadSmallMessage(Hex("00 01 00 00 00")), std::out_of_range);
  EXPECT_THROW(ReadSmallMessage(Hex("00 02 00 00 00 04 61 62")), std::out_of_range);
}
