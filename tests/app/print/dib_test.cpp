/*
 * Builds small bitmaps with recognisable bytes, turns them into file images, and compares raw
 * offsets and read-back pixels against hand-computed sizes. Data mostly flows from Patterned to
 * DibFileBytes or WriteToFile, then through ReadBytes into ReadDibFile, with U32 and SetU32
 * inspecting or altering header fields on the way. The later tests cover the CDib loading methods,
 * whose user messages are collected by a scripted host, and the plain functions that compute
 * palette sizes and snapshot rectangles. Each test that touches the disk owns its temporary
 * folder, so the fixed file names inside do not collide.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/host/scripted_host.h"
#include "app/print/dib.h"
#include "support/temp_folder.h"

namespace {

// Reads a little-endian value, so the bytes 5E 04 00 00 give 1118. Each char passes through
// uint8_t first, because a signed char of 0x80 or more would otherwise spread its sign bits over
// the higher bytes. The top byte is widened to unsigned before the shift by 24, which could
// otherwise reach the sign bit of an int.
std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8) |
         (static_cast<std::uint8_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}
// Overwrites four bytes in place, lowest byte first, the inverse of U32. The string must already
// hold at least at + 4 bytes, since nothing here makes it grow.
void SetU32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A DIB whose colour table and every pixel byte (padding included) differ.
CDib Patterned(int width, int height, int bitCount, std::uint32_t clrUsed = 0) {
  CDib dib = CDib::Create(width, height, bitCount, clrUsed);
  // The step of 7 is odd, so the byte values run through all 256 possibilities before repeating. A
  // table shifted by a few bytes therefore cannot compare equal.
  for (std::uint32_t i = 0; i < 4 * dib.colourCount(); ++i) dib.colourTable()[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // A different step and start from the colour table, so pixels taken from the table's place would
  // show up in a comparison. Padding bytes get values too, which makes the tests notice if they
  // are dropped or zeroed.
  for (std::size_t i = 0; i < dib.imageSize(); ++i) dib.bits()[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return dib;
}

// Puts the bytes on disk and hands ReadDibFile a stream positioned at skip, so a bitmap may begin
// in the middle of a file. An empty result means the file could not be opened or the reader
// refused it. The stream is closed here in both outcomes of the read.
std::optional<CDib> ReadBytes(const TempFolder& dir, const std::string& bytes, DibRect* rect = nullptr,
                              long skip = 0) {
  dir.write("pic.bmp", bytes);
  std::FILE* f = std::fopen(dir.file("pic.bmp").c_str(), "rb");
  if (!f) return std::nullopt;
  std::fseek(f, skip, SEEK_SET);
  std::optional<CDib> dib = ReadDibFile(f, rect);
  std::fclose(f);
  return dib;
}

std::string WriteToFile(const TempFolder& dir, const CDib& dib) {
  std::FILE* f = std::fopen(dir.file("out.bmp").c_str(), "w+b");
  // EXPECT is used rather than ASSERT because a fatal assertion returns without a value, which a
  // function returning a string does not allow.
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(WriteDibFile(&dib, f), 0);
  // Closing flushes the stream's buffer, so this has to come before the bytes are read back by
  // name.
  std::fclose(f);
  return dir.read("out.bmp");
}

// One bitmap shape with its expected sizes worked out by hand. Table bytes are four per colour,
// and row bytes are rounded up to a multiple of four: 9 pixels of 8 bits need 9 bytes and occupy
// 12.
struct RoundTripCase {
  int width, height, bitCount;
  std::uint32_t clrUsed;
  std::uint32_t tableBytes, rowBytes;
};

class DibRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Checks the written bytes against fixed offsets first and only then reads them back, so a mistake
// shared by writer and reader cannot cancel itself out.
TEST_P(DibRoundTrip, FileLayoutAndReadBackAreIdentical) {
  const RoundTripCase c = GetParam();
  TempFolder dir;
  const CDib dib = Patterned(c.width, c.height, c.bitCount, c.clrUsed);
  ASSERT_FALSE(dib.empty());
  const std::string file = WriteToFile(dir, dib);
  const std::uint32_t image = c.rowBytes * c.height;

  // The file header and the header's image size, byte for byte.
  ASSERT_EQ(file.size(), 14u + 40u + c.tableBytes + image);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(U32(file, 2), file.size());
  EXPECT_EQ(U32(file, 6), 0u) << "both reserved words are 0";
  // Pixels start after the 14-byte file header, the 40-byte information header and the table. For
  // the full 8-bit table that is 54 + 1024 = 1078.
  EXPECT_EQ(U32(file, 10), 54u + c.tableBytes);
  EXPECT_EQ(U32(file, 14), 40u);
  EXPECT_EQ(U32(file, 14 + 20), image);
  // The packed block has no file header, so its offset 40 lines up with offset 54 of the file.
  // From there table and pixels must match in one run.
  EXPECT_EQ(0, std::memcmp(file.data() + 54, dib.packed().data() + 40, c.tableBytes + image));

  DibRect rect;
  const std::optional<CDib> back = ReadBytes(dir, file, &rect);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(rect, (DibRect{0, 0, c.width, c.height}));
  BitmapInfoHeader expected = dib.header();
  // The header read back carries the computed image size, whatever the source header held in that
  // field.
  expected.sizeImage = image;
  if (c.bitCount <= 8) expected.clrUsed = c.tableBytes / 4;  // filled in on reading
  EXPECT_EQ(back->header(), expected);
  ASSERT_EQ(back->colourCount() * 4, c.tableBytes);
  ASSERT_EQ(back->imageSize(), image);
  EXPECT_EQ(0, std::memcmp(back->colourTable(), dib.colourTable(), c.tableBytes));
  EXPECT_EQ(0, std::memcmp(back->bits(), dib.bits(), image));
  // A file read back and written again is the same file, with the used-colour count now stored.
  std::string again = WriteToFile(dir, *back);
  // Offset 46 holds the used-colour count. The reader turned an implied 0 into, say, 256, so the
  // source's own value is put back before the two files are compared whole.
  SetU32(again, 14 + 32, dib.header().clrUsed);
  EXPECT_EQ(again, file);
}

INSTANTIATE_TEST_SUITE_P(Depths, DibRoundTrip,
                         ::testing::Values(RoundTripCase{7, 5, 8, 0, 1024, 8},    // full 256-entry table
                                           RoundTripCase{5, 3, 24, 0, 0, 16},     // no table, 15 bytes padded to 16
                                           RoundTripCase{9, 4, 8, 16, 64, 12},    // a counted table
                                           RoundTripCase{33, 2, 1, 0, 8, 8},      // 33 bits padded to 8 bytes
                                           RoundTripCase{3, 3, 4, 0, 64, 4},
                                           RoundTripCase{3, 2, 16, 0, 0, 8},      // no table implied by 16 bits
                                           RoundTripCase{2, 2, 32, 0, 0, 8}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique within the suite. The first case becomes 8bit_7x5_used0.
                           const RoundTripCase& c = info.param;
                           return std::to_string(c.bitCount) + "bit_" + std::to_string(c.width) + "x" +
                                  std::to_string(c.height) + "_used" + std::to_string(c.clrUsed);
                         });

// A bitmap embedded in a larger file: the offsets in its header count from its own first byte, not
// from the start of the file. Four pixels of 24 bits make 12-byte rows, so the plain image is 54 +
// 36 = 90 bytes and grows to 92 with the gap.
TEST(DibFile, ReadStartsAtTheFilePositionAndHonoursThePixelOffset) {
  TempFolder dir;
  const CDib dib = Patterned(4, 3, 24);
  std::string file = DibFileBytes(dib);
  // Two spare bytes between the header and the pixels, as other writers leave them.
  file.insert(54, "\xAA\xBB", 2);
  // The pixel offset moves from 54 to 56 to step over the gap. A reader that assumed pixels
  // directly after the header would start at the AA byte and fail the comparison.
  SetU32(file, 10, 56);
  SetU32(file, 2, static_cast<std::uint32_t>(file.size()));
  const std::string prefix(100, 'x');
  const std::optional<CDib> back = ReadBytes(dir, prefix + file, nullptr, 100);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(0, std::memcmp(back->bits(), dib.bits(), dib.imageSize()));
}

// Pins the numeric results callers see: 20 for no bitmap and 3 for a failed write, next to the 0
// that WriteToFile expects on success.
TEST(DibFile, WriteResults) {
  TempFolder dir;
  std::FILE* f = std::fopen(dir.file("x.bmp").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(WriteDibFile(nullptr, f), 20);
  std::fclose(f);
  // A file that cannot take the bytes is reported, not passed as written.
  dir.write("ro.bmp", "");
  // Opening with "rb" makes every write to the stream fail, and that mode does not create files,
  // which is why an empty one is written first.
  f = std::fopen(dir.file("ro.bmp").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const CDib dib = Patterned(4, 4, 24);
  EXPECT_EQ(WriteDibFile(&dib, f), 3);
  std::fclose(f);
}

// A label for the failure message and an edit that turns a good file image into a damaged one.
struct DamagedCase {
  const char* what;
  std::function<void(std::string&)> damage;
};

TEST(DibFile, DamagedFilesAreRefused) {
  TempFolder dir;
  // 7 x 5 at 8 bits: table at 54 (1024 bytes), pixels at 1078 (40 bytes), 1118 in all.
  const std::string good = DibFileBytes(Patterned(7, 5, 8));
  // The edits below rely on these exact offsets and sizes, so a changed layout stops the test here
  // instead of making cases pass for the wrong reason.
  ASSERT_EQ(good.size(), 1118u);
  // The undamaged bytes must be readable, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(ReadBytes(dir, good).has_value());
  // Each edit spoils one property. The fields sit at 2 (file size), 10 (pixel offset), 14 (header
  // size), 18 and 22 (width and height), 26 (planes), 28 (bits), 30 (compression), 34 (image size)
  // and 46 (colour count). Some values lie just past a limit: a pixel offset of 1079 leaves 39 of
  // the 40 pixel bytes. Others provoke 32-bit wrap-around, such as an offset of 0xFFFFFFF0.
  const std::vector<DamagedCase> cases = {
      {"empty file", [](std::string& b) { b.clear(); }},
      {"cut inside the file header", [](std::string& b) { b.resize(10); }},
      {"cut inside the information header", [](std::string& b) { b.resize(30); }},
      {"cut inside the colour table", [](std::string& b) { b.resize(54 + 500); }},
      {"last pixel byte missing", [](std::string& b) { b.resize(b.size() - 1); }},
      {"not BM", [](std::string& b) { b[0] = 'M'; b[1] = 'B'; }},
      {"core header", [](std::string& b) { SetU32(b, 14, 12); }},
      {"V5 header", [](std::string& b) { SetU32(b, 14, 124); }},
      {"file size past the end", [](std::string& b) { SetU32(b, 2, 1119); }},
      {"pixel offset past the end", [](std::string& b) { SetU32(b, 10, 5000); }},
      {"pixel offset near 4 GB", [](std::string& b) { SetU32(b, 10, 0xFFFFFFF0u); }},
      {"pixel offset leaves too few rows", [](std::string& b) { SetU32(b, 10, 1079); }},
      {"pixel offset inside the colour table", [](std::string& b) { SetU32(b, 10, 60); }},
      {"width absurd", [](std::string& b) { SetU32(b, 18, 0x7FFFFFFF); }},
      {"height absurd", [](std::string& b) { SetU32(b, 22, 0x40000000); }},
      {"width and height each allowed, together huge", [](std::string& b) { SetU32(b, 18, 60000); SetU32(b, 22, 60000); }},
      {"width 0", [](std::string& b) { SetU32(b, 18, 0); }},
      {"width negative", [](std::string& b) { SetU32(b, 18, 0xFFFFFFF9u); }},
      {"height 0", [](std::string& b) { SetU32(b, 22, 0); }},
      {"planes 0", [](std::string& b) { b[26] = 0; }},
      {"7 bits per pixel", [](std::string& b) { b[28] = 7; }},
      {"run-length compressed", [](std::string& b) { SetU32(b, 30, 1); }},
      {"image size short of the rows", [](std::string& b) { SetU32(b, 34, 39); }},
      {"more colours than 8 bits index", [](std::string& b) { SetU32(b, 46, 257); }},
      {"colour count near 4 GB", [](std::string& b) { SetU32(b, 46, 0xFFFFFFFFu); }},
      {"16 bits with a colour count of 65536", [](std::string& b) { b[28] = 16; SetU32(b, 46, 65536); }},
  };
  for (const DamagedCase& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    // Non-zero start values make it visible if a refused read had already stored or cleared the
    // rectangle.
    DibRect rect{1, 2, 3, 4};
    EXPECT_FALSE(ReadBytes(dir, bytes, &rect).has_value()) << c.what;
    EXPECT_EQ(rect, (DibRect{1, 2, 3, 4})) << c.what << ": the rectangle is left alone";
  }
}

// One CDib is reused for all calls, so the checks also show that a failed load drops the picture
// held before. Result 1 with an empty bitmap stands for a silently skipped damaged file, and
// result 0 goes with a message.
TEST(ProductPicture, MapBitmapFileChecksTheFile) {
  host::ScopedScriptedHost h;
  TempFolder dir;
  const CDib source = Patterned(6, 2, 8);
  dir.write("ok.bmp", DibFileBytes(source));
  dir.write("bad.bmp", "PK not a picture");
  std::string cut = DibFileBytes(source);
  // Six pixels of 8 bits take 8 bytes a row, so the image is 16 bytes and 11 of them remain. The
  // signature and headers stay intact.
  cut.resize(cut.size() - 5);
  dir.write("cut.bmp", cut);
  dir.write("empty.bmp", "");

  CDib dib;
  EXPECT_EQ(dib.MapBitmapFile(dir.file("ok.bmp")), 1);
  ASSERT_FALSE(dib.empty());
  EXPECT_EQ(0, std::memcmp(dib.bits(), source.bits(), source.imageSize()));
  EXPECT_TRUE(h.messages().empty());

  EXPECT_EQ(dib.MapBitmapFile(dir.file("cut.bmp")), 1) << "a damaged picture is not shown, without a message";
  EXPECT_TRUE(dib.empty());
  EXPECT_TRUE(h.messages().empty());

  EXPECT_EQ(dib.MapBitmapFile(dir.file("bad.bmp")), 0);
  EXPECT_EQ(dib.MapBitmapFile(dir.file("missing.bmp")), 0);
  EXPECT_EQ(dib.MapBitmapFile(dir.file("empty.bmp")), 0);
  EXPECT_TRUE(dib.empty());
  // Messages arrive in call order: a wrong signature is called invalid, while a missing file and
  // one of zero length share the same text.
  EXPECT_EQ(h.messages(), (std::vector<std::string>{"Invalid bitmap file", "Empty bitmap file", "Empty bitmap file"}));
}

// A packed block is accepted only if it holds all its rows, so one byte less is refused and leaves
// the object empty. The two refusals together add a single message.
TEST(ProductPicture, AttachMemoryNeedsAWholeInformationHeaderDib) {
  host::ScopedScriptedHost h;
  const CDib source = Patterned(3, 3, 24);
  CDib dib;
  EXPECT_EQ(dib.AttachMemory(source.packed()), 1);
  EXPECT_EQ(dib.packed(), source.packed());
  std::vector<std::uint8_t> shortBlock = source.packed();
  shortBlock.pop_back();
  EXPECT_EQ(dib.AttachMemory(shortBlock), 0);
  EXPECT_TRUE(dib.empty());
  std::vector<std::uint8_t> core = source.packed();
  // The header size is stored lowest byte first and its other bytes are already 0, so changing
  // this one byte turns 40 into 12, the core header size.
  core[0] = 12;
  EXPECT_EQ(dib.AttachMemory(core), 0);
  EXPECT_EQ(h.messages(), (std::vector<std::string>{"AttachMemory error"}));
}

// Arguments are header size, bits per pixel and used colours. Information headers have 4-byte
// entries and a non-zero count wins, so 20 colours give 80 bytes. Core headers have 3-byte entries
// and ignore the count: 1 bit gives 2 * 3 = 6 even when 5 is passed.
TEST(DibPaletteSize, InformationAndCoreHeaders) {
  EXPECT_EQ(DibPaletteSize(40, 1, 0), 8u);
  EXPECT_EQ(DibPaletteSize(40, 4, 0), 64u);
  EXPECT_EQ(DibPaletteSize(40, 8, 0), 1024u);
  EXPECT_EQ(DibPaletteSize(40, 24, 0), 0u);
  EXPECT_EQ(DibPaletteSize(40, 8, 20), 80u);
  EXPECT_EQ(DibPaletteSize(40, 24, 3), 12u);
  EXPECT_EQ(DibPaletteSize(12, 1, 5), 6u);
  EXPECT_EQ(DibPaletteSize(12, 4, 0), 48u);
  EXPECT_EQ(DibPaletteSize(12, 8, 0), 768u);
  EXPECT_EQ(DibPaletteSize(12, 24, 0), 0u);
}

struct PageCase {
  const char* what;
  int w, h, pageW, pageH, dpiX, dpiY;
  DibRect expected;
};

// Height follows from the page width, the picture's proportions and the density ratio: 4800 * 300
// / 400 = 3600, halved to 1800 when the vertical density is half. If that exceeds the page, the
// height is capped and the width derived instead: 300 x 900 would need 14400, so it becomes 6600
// high and 2200 wide. A zero size or density yields an empty rectangle. The 60000-pixel case has
// products beyond 32 bits.
TEST(PrintedSnapshotRect, FillsTheWidthAndFitsTheHeight) {
  const std::vector<PageCase> cases = {
      {"a third wider than high, equal densities", 400, 300, 4800, 6600, 600, 600, {0, 0, 4800, 3600}},
      {"coarser vertical density", 400, 300, 4800, 6600, 600, 300, {0, 0, 4800, 1800}},
      {"truncated, not rounded", 3, 1, 1000, 6600, 600, 600, {0, 0, 1000, 333}},
      {"exactly the page", 100, 200, 1000, 2000, 300, 300, {0, 0, 1000, 2000}},
      {"tall: fitted to the page height", 300, 900, 4800, 6600, 600, 600, {0, 0, 2200, 6600}},
      {"tall with unequal densities", 100, 1000, 4800, 3300, 600, 300, {0, 0, 660, 3300}},
      {"large page numbers do not overflow", 60000, 60000, 100000, 50000, 1200, 1200, {0, 0, 50000, 50000}},
      {"empty picture", 0, 300, 4800, 6600, 600, 600, {}},
      {"no printer density", 400, 300, 4800, 6600, 0, 600, {}},
  };
  for (const PageCase& c : cases)
    EXPECT_EQ(PrintedSnapshotRect(c.w, c.h, c.pageW, c.pageH, c.dpiX, c.dpiY), c.expected) << c.what;
}

// The origin 5, 7 is applied when the rectangle measures exactly the picture's size. One pixel
// wider and the origin is ignored in favour of a fixed shift of 2, 1.
TEST(ScreenSnapshotRect, MovedByOriginOnlyAtThePictureSize) {
  EXPECT_EQ(ScreenSnapshotRect({0, 0, 200, 100}, 200, 100, 5, 7), (DibRect{5, 7, 205, 107}));
  EXPECT_EQ(ScreenSnapshotRect({0, 0, 201, 100}, 200, 100, 5, 7), (DibRect{2, 1, 203, 101}));
}

}  // namespace
