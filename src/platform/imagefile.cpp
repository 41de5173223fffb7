#include "platform/imagefile.h"

#include <algorithm>
#include <vector>

#include "platform/errors.h"

namespace {

constexpr std::size_t HeaderBytes = 7;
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

void SaveImageFile(const DosDir& dir, std::string_view name, std::span<const std::uint8_t> source,
                   std::size_t length, DosDir::Durability durability) {
  if (length > source.size() || length > 0xFFFF) RaiseError(err::IllegalFunctionCall);
  std::vector<std::uint8_t> file;
  file.reserve(HeaderBytes + length);
  file.push_back(IdByte);
  PutWord(file, SavedSegment);
  PutWord(file, SavedOffset);
  PutWord(file, static_cast<std::uint16_t>(length));
  file.insert(file.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(length));
  dir.WriteAll(name, file, durability);
}

std::size_t LoadImageFile(const DosDir& dir, std::string_view name, ImageBuffer& buffer) {
  // No more than a file the buffer can take: a longer length is refused anyway.
  const std::vector<std::uint8_t> file = dir.ReadPrefix(name, HeaderBytes + buffer.size());
  if (file.size() < HeaderBytes) RaiseError(err::BadFileMode);
  const std::size_t length = Word(file, 5);
  // More than the buffer holds: refused before a byte is taken in.
  if (length > buffer.size()) RaiseError(err::BadFileMode);
  const std::size_t present = std::min(length, file.size() - HeaderBytes);
  std::copy_n(file.begin() + HeaderBytes, present, buffer.begin());
  if (present < length) RaiseError(err::BadFileMode);
  return length;
}
