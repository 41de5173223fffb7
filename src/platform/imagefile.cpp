#include "platform/imagefile.h"

#include <vector>

void SaveImageFile(const DosDir& dir, std::string_view name, std::span<const std::uint8_t> source,
                   std::size_t length) {
  dir.WriteAll(name, BsvFile(source, length));
}

void LoadImageFile(const DosDir& dir, std::string_view name, ImageBuffer& buffer) {
  // The length field cannot exceed 0xFFFF, so this much holds any file's header and data.
  const std::vector<std::uint8_t> file = dir.ReadPrefix(name, BsvHeaderBytes + BsvMaxData);
  LoadBsvData(file, buffer);
}
