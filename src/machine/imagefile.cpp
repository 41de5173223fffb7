#include "machine/imagefile.h"

#include <vector>

namespace morvin {

void SaveImageFile(const DosDir& dir, std::string_view name, std::span<const std::uint8_t> source,
                   std::size_t length, DosDir::Durability durability) {
  dir.WriteAll(name, BsvFile(source, length), durability);
}

std::size_t LoadImageFile(const DosDir& dir, std::string_view name, ImageBuffer& buffer) {
  // No more than a file the buffer can take: a longer length is refused anyway.
  const std::vector<std::uint8_t> file = dir.ReadPrefix(name, BsvHeaderBytes + buffer.size());
  return LoadBsvData(file, buffer);
}

}  // namespace morvin
