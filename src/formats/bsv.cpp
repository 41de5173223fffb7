/*
 * Builds and reads the byte layouts of picture blocks and BSV files, with each 16-bit field stored
 * low byte first by PutWord and read back by Word. MakeBlock puts a four-byte header before the
 * pixels, and PackBlocks joins such blocks for use as one array. BsvFile and LoadBsvData are the
 * two directions of the file format. Unusable arguments raise error 5, files too short or too long
 * for the buffer error 54.
 */
#include "formats/bsv.h"

#include <algorithm>

#include "formats/errors.h"

namespace morvin {

namespace {

constexpr std::uint8_t IdByte = 0xFD;
// Any address will do: every reader ignores it.
constexpr std::uint16_t SavedSegment = 0x9000;
constexpr std::uint16_t SavedOffset = 0;

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (bytes.size() < at + 2) RaiseError(err::IllegalFunctionCall);
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void PutWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

int BlockWidth(std::span<const std::uint8_t> block) {
  return Word(block, 0) / 8;
}

int BlockHeight(std::span<const std::uint8_t> block) {
  return Word(block, 2);
}

std::vector<std::uint8_t> MakeBlock(int width, int height, std::span<const std::uint8_t> pixels) {
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The width field counts bits, so 8191 is the widest picture: 8 * 8191 = 65528 fits the word,
  // 65536 would not.
  if (width < 0 || height < 0 || 8 * width > 0xFFFF || height > 0xFFFF || pixels.size() < count) {
    RaiseError(err::IllegalFunctionCall);
  }
  std::vector<std::uint8_t> block;
  block.reserve(BlockHeaderBytes + count);
  PutWord(block, static_cast<std::uint16_t>(8 * width));
  PutWord(block, static_cast<std::uint16_t>(height));
  block.insert(block.end(), pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(count));
  return block;
}

BlockArray PackBlocks(std::span<const std::vector<std::uint8_t>> blocks) {
  BlockArray out;
  for (const std::vector<std::uint8_t>& block : blocks) {
    // The padding keeps the byte count even, so this division is exact: blocks of 7 and 6 bytes
    // start at elements 0 and 4.
    out.starts.push_back(out.bytes.size() / 2);
    out.bytes.insert(out.bytes.end(), block.begin(), block.end());
    if (out.bytes.size() % 2 != 0) out.bytes.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> BsvFile(std::span<const std::uint8_t> data, std::size_t length) {
  if (length > data.size() || length > BsvMaxData) RaiseError(err::IllegalFunctionCall);
  std::vector<std::uint8_t> file;
  file.reserve(BsvHeaderBytes + length);
  file.push_back(IdByte);
  PutWord(file, SavedSegment);
  PutWord(file, SavedOffset);
  PutWord(file, static_cast<std::uint16_t>(length));
  file.insert(file.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
  return file;
}

std::size_t BsvDataLength(std::span<const std::uint8_t> file) {
  if (file.size() < BsvHeaderBytes) RaiseError(err::BadFileMode);
  // The length follows the id byte and two address words: 1 + 2 + 2 = 5.
  return Word(file, 5);
}

std::size_t LoadBsvData(std::span<const std::uint8_t> file, std::span<std::uint8_t> dest) {
  const std::size_t length = BsvDataLength(file);
  // More than the buffer holds: refused before a byte is taken in.
  if (length > dest.size()) RaiseError(err::BadFileMode);
  // BsvDataLength has refused files under 7 bytes, so the subtraction cannot wrap. Bytes after the
  // stated length are ignored.
  const std::size_t present = std::min(length, file.size() - BsvHeaderBytes);
  std::copy_n(file.begin() + BsvHeaderBytes, present, dest.begin());
  if (present < length) RaiseError(err::BadFileMode);
  return length;
}

}  // namespace morvin
