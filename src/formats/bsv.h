#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvin {

// A block as BASIC's GET makes it and PUT takes it: width in bits (8 x w), height h, then the
// w x h pixel bytes row by row.
inline constexpr std::size_t BlockHeaderBytes = 4;
int BlockWidth(std::span<const std::uint8_t> block);  // width in bits / 8; 5 when cut short
int BlockHeight(std::span<const std::uint8_t> block);
// The block of a w x h picture given row by row.
std::vector<std::uint8_t> MakeBlock(int width, int height, std::span<const std::uint8_t> pixels);

// Blocks one after another in one INTEGER array, as PUT (x, y), a(k) draws the block whose first
// element is a(k): each starts on an element, a block of odd size followed by one pad byte.
struct BlockArray {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;  // the element index of each block
};
BlockArray PackBlocks(std::span<const std::vector<std::uint8_t>> blocks);

// BSV files: FD, segment, offset, data length L, then L bytes.
inline constexpr std::size_t BsvHeaderBytes = 7;
inline constexpr std::size_t BsvMaxData = 0xFFFF;
// The file of the first `length` bytes of `data`; 5 when there are fewer or L does not fit its
// field.
std::vector<std::uint8_t> BsvFile(std::span<const std::uint8_t> data, std::size_t length);
// The data length L of the file's header; error 54 for a file shorter than its header.
std::size_t BsvDataLength(std::span<const std::uint8_t> file);
// The file's data into `dest` from its first byte; bytes of `dest` after the data keep theirs.
// Error 54 for a file shorter than its header, for data longer than `dest`, and (after the
// bytes present were copied) for fewer data bytes than the header says. Returns L.
std::size_t LoadBsvData(std::span<const std::uint8_t> file, std::span<std::uint8_t> dest);

}  // namespace morvin
