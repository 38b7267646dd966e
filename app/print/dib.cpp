/*
 * Builds, checks, reads and writes uncompressed bitmaps kept as one contiguous block of header,
 * colour table and pixel rows. Create, AttachMemory and ReadDib each pass the header through
 * SaneHeader before a block is adopted, so the accessors can compute offsets from it directly.
 * ReadDib serves both MapBitmapFile, which turns its result into messages, and ReadDibFile, which
 * shows none. DibFileBytes makes the reverse trip for WriteDibFile. Two separate functions place a
 * snapshot on the printed page and on the screen.
 */
#include "app/print/dib.h"

#include <algorithm>
#include <utility>

#include "app/host/ui_host.h"
#include "data/app_files.h"

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened before its shift, because a byte of 128 or more shifted by 24 would not
  // fit a signed int. The lowest byte comes first: hex 28 00 00 00 gives 40.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads fixed offsets instead of copying the struct, so neither struct padding nor the machine's
// byte order matters. The caller must supply 40 readable bytes.
BitmapInfoHeader ParseHeader(const std::uint8_t* p) {
  BitmapInfoHeader h;
  h.size = Get32(p);
  h.width = static_cast<std::int32_t>(Get32(p + 4));
  h.height = static_cast<std::int32_t>(Get32(p + 8));
  h.planes = Get16(p + 12);
  h.bitCount = Get16(p + 14);
  h.compression = Get32(p + 16);
  h.sizeImage = Get32(p + 20);
  h.xPelsPerMeter = static_cast<std::int32_t>(Get32(p + 24));
  h.yPelsPerMeter = static_cast<std::int32_t>(Get32(p + 28));
  h.clrUsed = Get32(p + 32);
  h.clrImportant = Get32(p + 36);
  return h;
}

void StoreHeader(std::uint8_t* p, const BitmapInfoHeader& h) {
  Put32(p, h.size);
  Put32(p + 4, static_cast<std::uint32_t>(h.width));
  Put32(p + 8, static_cast<std::uint32_t>(h.height));
  Put16(p + 12, h.planes);
  Put16(p + 14, h.bitCount);
  Put32(p + 16, h.compression);
  Put32(p + 20, h.sizeImage);
  Put32(p + 24, static_cast<std::uint32_t>(h.xPelsPerMeter));
  Put32(p + 28, static_cast<std::uint32_t>(h.yPelsPerMeter));
  Put32(p + 32, h.clrUsed);
  Put32(p + 36, h.clrImportant);
}

bool ValidDepth(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The colour-table entries of an information header: the used-colour count,
// or the full table for depths up to 8. Deeper pictures carry no table unless
// the header counts one; 16 and 32 bits per pixel never imply one.
std::uint32_t ColourEntries(const BitmapInfoHeader& h) {
  // An 8-bit header counting 0 gives 256 entries, one counting 16 gives 16, and a 24-bit header
  // counting 0 gives none.
  if (h.clrUsed != 0) return h.clrUsed;
  return h.bitCount <= 8 ? (1u << h.bitCount) : 0u;
}

// The checks that every stored or attached DIB passes: a 40-byte header, a
// sane uncompressed bottom-up geometry and a colour table no larger than the
// depth can index (256 entries at most for the deeper pictures).
bool SaneHeader(const BitmapInfoHeader& h) {
  if (h.size != kDibHeaderSize || h.planes != 1 || !ValidDepth(h.bitCount) || h.compression != 0) return false;
  // A negative height, which marks a top-down bitmap, is refused here; row() relies on the rows
  // being stored bottom-up.
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxDibDimension || h.height > kMaxDibDimension) return false;
  const std::uint32_t maxColours = h.bitCount <= 8 ? (1u << h.bitCount) : 256u;
  if (h.clrUsed > maxColours) return false;
  // Computed in 64 bits: 65535 by 65535 at 32 bits per pixel needs about 17 billion bytes. The
  // limit below keeps the later casts of the image size to 32 bits lossless.
  const std::uint64_t image = DibRowBytes(h.width, h.bitCount) * static_cast<std::uint64_t>(h.height);
  if (image > kMaxDibImageBytes) return false;
  // A stored image size may exceed the rows (padding at the end), never fall short.
  return h.sizeImage == 0 || h.sizeImage >= image;
}

// Keeps the failure causes apart so that MapBitmapFile can choose its message and return value.
enum class DibRead { Ok, NotBitmap, NotInfoHeader, Damaged };

bool ReadExactly(std::FILE* file, std::uint8_t* into, std::size_t n) {
  return n == 0 || std::fread(into, 1, n, file) == n;
}

// Reads a BMP file from the current position; see ReadDibFile.
DibRead ReadDib(std::FILE* file, std::vector<std::uint8_t>& block, std::uint32_t& colours, std::size_t& imageSize) {
  if (!file) return DibRead::Damaged;
  const long start = std::ftell(file);
  if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return DibRead::Damaged;
  const long end = std::ftell(file);
  if (end < start || std::fseek(file, start, SEEK_SET) != 0) return DibRead::Damaged;
  // Counted from the starting position, so a BMP that begins part-way through a file is checked
  // against its own remaining bytes.
  const std::uint64_t length = static_cast<std::uint64_t>(end - start);

  std::uint8_t fileHeader[kBmpFileHeaderSize];
  if (length < kBmpFileHeaderSize || !ReadExactly(file, fileHeader, kBmpFileHeaderSize)) return DibRead::NotBitmap;
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return DibRead::NotBitmap;
  const std::uint32_t fileSize = Get32(fileHeader + 2);
  const std::uint32_t pixelOffset = Get32(fileHeader + 10);

  std::uint8_t info[kDibHeaderSize];
  // The size field is read alone first, so that a short file with a 12-byte core header is
  // reported as NotInfoHeader and not as Damaged.
  if (length < kBmpFileHeaderSize + 4 || !ReadExactly(file, info, 4)) return DibRead::Damaged;
  if (Get32(info) != kDibHeaderSize) return DibRead::NotInfoHeader;
  if (length < kBmpFileHeaderSize + kDibHeaderSize || !ReadExactly(file, info + 4, kDibHeaderSize - 4))
    return DibRead::Damaged;
  BitmapInfoHeader h = ParseHeader(info);
  if (!SaneHeader(h)) return DibRead::Damaged;
  // A file size of 0 is common from other writers; a larger one than the
  // file holds means the file was cut short.
  if (fileSize > length) return DibRead::Damaged;

  colours = ColourEntries(h);
  const std::uint64_t tableBytes = 4ull * colours;
  const std::uint64_t image = DibRowBytes(h.width, h.bitCount) * static_cast<std::uint64_t>(h.height);
  const std::uint64_t tableEnd = kBmpFileHeaderSize + kDibHeaderSize + tableBytes;
  // An offset of 0 is taken to mean that the pixels follow the table directly: at 54 for 24 bits
  // without a table, at 1078 for 8 bits with 256 entries.
  const std::uint64_t pixelsAt = pixelOffset != 0 ? pixelOffset : tableEnd;
  // A gap between table and pixels is accepted, an overlap is not. The 64-bit sums cannot wrap,
  // since every term comes from a 32-bit field or a bounded size.
  if (tableEnd > length || pixelsAt < tableEnd || pixelsAt + image > length) return DibRead::Damaged;

  // Writes an implied full table out as an explicit count; for deeper pictures the count already
  // equals the header's field.
  if (h.bitCount <= 8) h.clrUsed = colours;
  // Drops any padding counted in the stored size, because only the rows themselves are copied.
  h.sizeImage = static_cast<std::uint32_t>(image);
  block.assign(kDibHeaderSize + tableBytes + image, 0);
  StoreHeader(block.data(), h);
  if (!ReadExactly(file, block.data() + kDibHeaderSize, tableBytes)) return DibRead::Damaged;
  // Skips a possible gap, so in the packed block the pixels directly follow the table.
  if (std::fseek(file, start + static_cast<long>(pixelsAt), SEEK_SET) != 0) return DibRead::Damaged;
  if (!ReadExactly(file, block.data() + kDibHeaderSize + tableBytes, image)) return DibRead::Damaged;
  imageSize = static_cast<std::size_t>(image);
  return DibRead::Ok;
}

}  // namespace

std::uint64_t DibRowBytes(std::int64_t width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  // Rounds the bits up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is
  // 4, so the row takes 16 bytes.
  return ((static_cast<std::uint64_t>(bitCount) * static_cast<std::uint64_t>(width) + 31) / 32) * 4;
}

std::uint32_t DibPaletteSize(std::uint32_t headerSize, int bitCount, std::uint32_t clrUsed) {
  // Core-header tables use 3 bytes per entry instead of 4, so 16 colours take 48 bytes here and 64
  // below.
  if (headerSize == 12) {
    switch (bitCount) {
      case 1: return 6;
      case 4: return 48;
      case 8: return 768;
      default: return 0;
    }
  }
  if (clrUsed != 0) return 4 * clrUsed;
  switch (bitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
  }
}

CDib CDib::Create(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t clrUsed) {
  BitmapInfoHeader h;
  h.width = width;
  h.height = height;
  h.bitCount = static_cast<std::uint16_t>(bitCount);
  h.clrUsed = clrUsed;
  CDib dib;
  // The depth is tested as the original int because the header field holds only 16 bits: 65560
  // would be stored as 24 and pass SaneHeader.
  if (!ValidDepth(bitCount) || !SaneHeader(h)) return dib;
  const std::uint32_t colours = ColourEntries(h);
  const std::size_t image = static_cast<std::size_t>(DibRowBytes(width, bitCount) * static_cast<std::uint64_t>(height));
  std::vector<std::uint8_t> block(kDibHeaderSize + 4u * colours + image, 0);
  StoreHeader(block.data(), h);
  dib.adopt(std::move(block), colours, image);
  return dib;
}

BitmapInfoHeader CDib::header() const {
  // Every field is 0, unlike a default header with size 40 and one plane, so an empty picture
  // reports zero width and height.
  if (empty()) return BitmapInfoHeader{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return ParseHeader(block_.data());
}

std::size_t CDib::rowBytes() const {
  return empty() ? 0 : static_cast<std::size_t>(DibRowBytes(width(), bitCount()));
}

const std::uint8_t* CDib::row(int y) const {
  if (empty() || y < 0 || y >= height()) return nullptr;
  // The top row is stored last: in a picture 3 rows high, y = 0 skips two rows and y = 2 skips
  // none.
  return bits() + static_cast<std::size_t>(height() - 1 - y) * rowBytes();
}

std::uint8_t* CDib::row(int y) {
  return const_cast<std::uint8_t*>(static_cast<const CDib*>(this)->row(y));
}

// Does no checking itself. The colour count must match the block, since bits() derives the start
// of the pixels from it.
void CDib::adopt(std::vector<std::uint8_t> block, std::uint32_t colours, std::size_t imageSize) {
  block_ = std::move(block);
  colours_ = colours;
  imageSize_ = imageSize;
}

int CDib::AttachMemory(std::vector<std::uint8_t> packed) {
  // Cleared first, so every refusal below leaves the picture empty and not showing the earlier
  // one.
  Clear();
  if (packed.size() < 4 || Get32(packed.data()) != kDibHeaderSize) {
    ShowError("AttachMemory error");
    return 0;
  }
  if (packed.size() < kDibHeaderSize) return 0;
  const BitmapInfoHeader h = ParseHeader(packed.data());
  if (!SaneHeader(h)) return 0;
  const std::uint32_t colours = ColourEntries(h);
  const std::uint64_t image = DibRowBytes(h.width, h.bitCount) * static_cast<std::uint64_t>(h.height);
  // A 2 by 2 picture at 24 bits has 8-byte rows, so it needs 40 + 16 = 56 bytes.
  if (kDibHeaderSize + 4ull * colours + image > packed.size()) return 0;
  // Cuts off trailing bytes so that the block ends with the last pixel row.
  packed.resize(static_cast<std::size_t>(kDibHeaderSize + 4ull * colours + image));
  adopt(std::move(packed), colours, static_cast<std::size_t>(image));
  return 1;
}

int CDib::MapBitmapFile(const std::string& name) {
  Clear();
  std::FILE* file = std::fopen(name.c_str(), "rb");
  long length = -1;
  // The length is measured here so that an empty file gets its own message; ReadDib would report
  // it as NotBitmap.
  if (file && std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (!file || length <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    if (file) std::fclose(file);
    ShowError("Empty bitmap file");
    return 0;
  }
  std::vector<std::uint8_t> block;
  std::uint32_t colours = 0;
  std::size_t image = 0;
  const DibRead result = ReadDib(file, block, colours, image);
  // Closed before the switch, so the file is not held open while an error box waits.
  std::fclose(file);
  switch (result) {
    case DibRead::Ok:
      adopt(std::move(block), colours, image);
      return 1;
    case DibRead::NotBitmap:
      ShowError("Invalid bitmap file");
      return 0;
    case DibRead::NotInfoHeader:
      // Returns 1 although nothing was adopted, so callers must test empty() to learn whether
      // there is a picture.
      ShowError("AttachMemory error");
      return 1;
    case DibRead::Damaged:
      return 1;  // a damaged picture is simply not shown
  }
  return 1;
}

void CDib::Clear() {
  block_.clear();
  // clear() alone keeps the capacity; this asks for the pixel memory to be given back as well.
  block_.shrink_to_fit();
  colours_ = 0;
  imageSize_ = 0;
}

std::string DibFileBytes(const CDib& dib) {
  if (dib.empty()) return {};
  BitmapInfoHeader h = dib.header();
  const std::uint32_t table = DibPaletteSize(h.size, h.bitCount, h.clrUsed);
  std::uint64_t image = h.sizeImage;
  if (h.compression != 1 && h.compression != 2) {
    // Recomputed from the geometry, because Create leaves the field at 0 and an attached header
    // may count padding.
    image = DibRowBytes(h.width, h.bitCount) * static_cast<std::uint64_t>(h.height);
    h.sizeImage = static_cast<std::uint32_t>(image);
  }
  // The table size implied by the header must agree with the stored colour count, otherwise the
  // copy below would take the wrong bytes as pixels.
  if (table != 4u * dib.colourCount() || kDibHeaderSize + table + image > dib.packed().size()) return {};
  const std::uint64_t fileSize = kBmpFileHeaderSize + kDibHeaderSize + table + image;
  std::string bytes(static_cast<std::size_t>(fileSize), '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(fileSize));
  Put16(p + 6, 0);
  Put16(p + 8, 0);
  // The pixel offset counts from the file header's first byte, for example 14 + 40 + 1024 = 1078
  // with 256 colours.
  Put32(p + 10, static_cast<std::uint32_t>(kBmpFileHeaderSize + kDibHeaderSize + table));
  StoreHeader(p + kBmpFileHeaderSize, h);
  std::copy_n(dib.packed().begin() + kDibHeaderSize, table + image, p + kBmpFileHeaderSize + kDibHeaderSize);
  return bytes;
}

int WriteDibFile(const CDib* dib, std::FILE* file) {
  if (!dib || dib->empty()) return 20;
  if (dib->header().size != kDibHeaderSize) return 0;
  // The whole file is built in memory first, so an inconsistent DIB is refused before anything is
  // written.
  const std::string bytes = DibFileBytes(*dib);
  if (bytes.empty() || !file) return 3;
  // The flush brings out write errors that buffering would otherwise delay. A failed write may
  // leave part of the file behind, and closing it stays with the caller.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) return 3;
  return 0;
}

std::optional<CDib> ReadDibFile(std::FILE* file, DibRect* rect) {
  std::vector<std::uint8_t> block;
  std::uint32_t colours = 0;
  std::size_t image = 0;
  if (ReadDib(file, block, colours, image) != DibRead::Ok) return std::nullopt;
  CDib dib;
  dib.adopt(std::move(block), colours, image);
  // Set only on success; after a failed read the caller's rectangle keeps its old values.
  if (rect) *rect = DibRect{0, 0, dib.width(), dib.height()};
  return dib;
}

DibRect PrintedSnapshotRect(int width, int height, int pageWidth, int pageHeight, int dpiX, int dpiY) {
  if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0 || dpiX <= 0 || dpiY <= 0) return {};
  const std::int64_t w = width, h = height, r = pageWidth, p = pageHeight;
  // Scales the height to the full page width, with the density ratio correcting for unequal dpiX
  // and dpiY. At equal densities 800 by 600 on a page of 4800 by 6600 gives 4800 by 3600. The
  // factors are 64-bit because such products soon exceed 32 bits.
  std::int64_t drawnHeight = h * r * dpiY / (w * dpiX);
  std::int64_t drawnWidth = r;
  if (drawnHeight > p) {
    drawnHeight = p;
    // At equal densities 600 by 1200 on the same page would be 9600 high, so the height becomes
    // 6600 and the width 600 * 6600 / 1200 = 3300.
    drawnWidth = w * p * dpiX / (h * dpiY);
  }
  return DibRect{0, 0, static_cast<int>(drawnWidth), static_cast<int>(drawnHeight)};
}

DibRect ScreenSnapshotRect(DibRect given, int width, int height, int originX, int originY) {
  // Only the size is compared, not the position. A rectangle (0, 0, 100, 50) for a 100 by 50
  // picture with origin (10, 20) becomes (10, 20, 110, 70); either way the given size is kept.
  const bool sameSize = given.width() == width && given.height() == height;
  const int dx = sameSize ? originX : 2;
  const int dy = sameSize ? originY : 1;
  return DibRect{given.left + dx, given.top + dy, given.right + dx, given.bottom + dy};
}
