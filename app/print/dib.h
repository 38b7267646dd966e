#pragma once
// Device-independent bitmaps: the packed form that every bitmap routine
// passes around (a 40-byte information header, the colour table and the
// bottom-up pixel rows, each row padded to a multiple of 4 bytes), the BMP
// file that holds one, and where a snapshot lands on a printed page.
// Plain C++: the drawing and the print job live in app/print/ui/.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The snapshot file of the print command, in the start-up folder.
inline constexpr char DisplaySnapshotFile[] = "O6V_DSPL.$$$";

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kDibHeaderSize = 40;
// Bitmaps larger than this are refused as damaged: no view or picture of the
// station comes near it.
inline constexpr std::uint64_t kMaxDibImageBytes = 256u * 1024u * 1024u;
inline constexpr std::int32_t kMaxDibDimension = 65535;

// The fields of the 40-byte information header, in file order.
struct BitmapInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
  bool operator==(const BitmapInfoHeader&) const = default;
};

// A rectangle (left, top, right, bottom) in pixels.
struct DibRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const DibRect&) const = default;
};

// Bytes in one padded pixel row.
std::uint64_t DibRowBytes(std::int64_t width, int bitCount);

// Bytes of the colour table: for a 40-byte header 4 × the used-colour count,
// or when that is 0, 8, 64 or 1024 for 1, 4 or 8 bits per pixel and 0 for
// other depths; for a 12-byte core header 6, 48 or 768 for 1, 4, 8 bits per
// pixel and 0 otherwise.
std::uint32_t DibPaletteSize(std::uint32_t headerSize, int bitCount, std::uint32_t clrUsed);

// One bitmap held in memory as a packed DIB.
class CDib {
 public:
  CDib() = default;

  // A bottom-up, uncompressed bitmap of the given size and depth (1, 4, 8,
  // 16, 24 or 32), its colour table and pixels zeroed. clrUsed 0 gives the
  // full table for depths up to 8. Empty when the sizes are out of range.
  static CDib Create(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t clrUsed = 0);

  bool empty() const { return block_.empty(); }
  BitmapInfoHeader header() const;
  std::int32_t width() const { return header().width; }
  std::int32_t height() const { return header().height; }
  int bitCount() const { return header().bitCount; }

  // Colour-table entries (blue, green, red, 0 each) and the pixel rows.
  std::uint32_t colourCount() const { return colours_; }
  std::uint8_t* colourTable() { return empty() ? nullptr : block_.data() + kDibHeaderSize; }
  const std::uint8_t* colourTable() const { return empty() ? nullptr : block_.data() + kDibHeaderSize; }
  std::uint8_t* bits() { return empty() ? nullptr : block_.data() + kDibHeaderSize + 4u * colours_; }
  const std::uint8_t* bits() const { return empty() ? nullptr : block_.data() + kDibHeaderSize + 4u * colours_; }
  std::size_t imageSize() const { return imageSize_; }
  std::size_t rowBytes() const;
  // The first byte of pixel row y, counted from the top of the picture.
  const std::uint8_t* row(int y) const;
  std::uint8_t* row(int y);

  // The whole packed DIB: header, colour table, pixel rows.
  const std::vector<std::uint8_t>& packed() const { return block_; }

  // Takes a packed DIB whose header must be a 40-byte information header and
  // whose colour table and pixels must all be present; otherwise the picture
  // stays empty. "AttachMemory error" is shown for a header of another size.
  // 1 attached, 0 not.
  int AttachMemory(std::vector<std::uint8_t> packed);

  // Loads the product picture from a BMP file: "Empty bitmap file" when it
  // cannot be read or is empty, "Invalid bitmap file" when it does not begin
  // with "BM" (both 0); otherwise 1, with the picture left empty when the file
  // is damaged.
  int MapBitmapFile(const std::string& name);

  void Clear();

 private:
  friend std::optional<CDib> ReadDibFile(std::FILE* file, DibRect* rect);
  // Adopts a block already checked to hold header, table and image.
  void adopt(std::vector<std::uint8_t> block, std::uint32_t colours, std::size_t imageSize);

  std::vector<std::uint8_t> block_;
  std::uint32_t colours_ = 0;
  std::size_t imageSize_ = 0;
};

// The bytes of the BMP file of a DIB: the 14-byte file header ("BM", file
// size, two reserved 0, offset of the pixels), the header with its image size
// filled in, the colour table and the pixel rows. Empty for an empty DIB.
std::string DibFileBytes(const CDib& dib);

// Writes the BMP file of the DIB at the file's position: 0 written (also when
// the header is not 40 bytes: nothing is written then), 20 no DIB given, 3
// when the DIB is inconsistent or the file cannot be written.
int WriteDibFile(const CDib* dib, std::FILE* file);

// Reads a BMP file from the file's current position. Every size, count and
// offset is checked against the file's length; a damaged file, one that does
// not begin with "BM", a core header or a compressed picture give none. The
// used-colour count and the image size are filled into the header. The
// rectangle, when given, receives (0, 0, width, height).
std::optional<CDib> ReadDibFile(std::FILE* file, DibRect* rect = nullptr);

// Where a picture of width × height pixels lands on a printed page of
// pageWidth × pageHeight printer pixels with dpiX, dpiY pixels per inch: at
// the page's top-left corner, across the whole width with its proportions
// kept; a picture too tall for that is fitted to the page's height instead.
// Empty when any size or density is not positive.
DibRect PrintedSnapshotRect(int width, int height, int pageWidth, int pageHeight, int dpiX, int dpiY);

// Where a picture lands on the screen: the given rectangle moved by the
// viewport origin when it has the picture's size, else moved 2 right, 1 down.
DibRect ScreenSnapshotRect(DibRect given, int width, int height, int originX, int originY);
