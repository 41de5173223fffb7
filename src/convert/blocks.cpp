#include <algorithm>

#include "convert/run.h"
#include "convert/sheet.h"
#include "formats/bsv.h"

namespace morvin {

// A BASIC program: the names it opens must go in its strings, and should open under DOS.
void Conversion::WriteBasic(const BasicPicture& pic, const std::string& bas,
                            const std::string& beside) {
  for (const std::string& name : {pic.blockFile, pic.maskFile, pic.paletteFile.value_or("")}) {
    if (name.find('"') != std::string::npos) {
      throw UsageError{name + " cannot go in a BASIC string: the name holds a quote"};
    }
    if (!name.empty() && !IsDosName(name)) {
      Warn(name + " is no DOS 8.3 name: QuickBasic under DOS cannot open it (QB64 can)");
    }
  }
  const std::string text = BasicProgram(pic);
  if (bas == beside) {
    Write(bas, text);
  } else {
    WriteSide(bas, beside, text);
  }
}

void Conversion::PictureToBlocks(const Input& in, const std::string& out, Kind to) {
  if (to == Kind::Bas && !o_.data) {
    throw UsageError{
        "a picture becomes a .BAS program only with --data (the picture in DATA "
        "lines); else write a .BSV with --basic"};
  }
  const Picture pic = Framed(LoadPicture(in), in.name, !o_.tiles);
  std::vector<bool> transparent(pic.pixels.size());
  std::transform(pic.pixels.begin(), pic.pixels.end(), transparent.begin(), IsTransparent);
  const IndexedPicture mapped = Mapped(pic, in.name);
  SpriteBlocks sprites;
  try {
    sprites = o_.tiles ? CutSheet(mapped, transparent, o_.mask, o_.tiles->width, o_.tiles->height,
                                  o_.gap.value_or(0), o_.tiles->count)
                       : WholeBlock(mapped, transparent, o_.mask);
  } catch (const ConvertError& e) {
    throw FileError{in.name, e.what()};
  }
  // A single block as GET makes it; tiles each on an INTEGER element.
  BlockArray array =
      o_.tiles ? PackBlocks(sprites.blocks) : BlockArray{sprites.blocks.front(), {0}};
  if (array.bytes.size() > BsvMaxData) {
    throw FileError{in.name, "gives " + std::to_string(sprites.blocks.size()) + " blocks of " +
                                 SizeText(sprites.width, sprites.height) + " in " +
                                 Grouped(array.bytes.size()) +
                                 " bytes, more than the 65,535 a BSV file holds" +
                                 (o_.tiles ? " (take fewer with --tiles WxH,N)" : "")};
  }
  const bool fresh = !o_.palette;
  BasicPicture basic;
  basic.width = sprites.width;
  basic.height = sprites.height;
  basic.starts = array.starts;
  basic.blocks = array.bytes;
  if (o_.mask) {
    basic.masks = o_.tiles ? PackBlocks(sprites.masks).bytes : sprites.masks.front();
  }
  if (o_.at) {
    basic.x = (*o_.at)[0];
    basic.y = (*o_.at)[1];
    OnScreen(in.name, basic.width, basic.height, basic.x, basic.y);
  }
  if (to == Kind::Bas) {
    basic.colours = mapped.palette;
    WriteBasic(basic, out, out);
    return;
  }
  Write(out, BsvFile(array.bytes, array.bytes.size()));
  basic.blockFile = BaseName(out);
  std::optional<std::string> palFile;
  if (fresh) {
    palFile = Side(out, ".PAL");
    WriteSide(*palFile, out, WritePalette(mapped.palette, PaletteKind::Morvin));
  } else if (o_.basic && !o_.data) {
    // The program reads a MORVIN .PAL: another kind of palette is written as one.
    if (PaletteKindOf(PaletteInput()) == PaletteKind::Morvin) {
      palFile = *o_.palette;
    } else {
      palFile = Side(out, ".PAL");
      WriteSide(*palFile, out, WritePalette(mapped.palette, PaletteKind::Morvin));
    }
  }
  if (o_.mask) {
    basic.maskFile = BaseName(Side(out, ".MSK"));
    WriteSide(Side(out, ".MSK"), out, BsvFile(*basic.masks, basic.masks->size()));
  }
  if (!o_.basic) return;
  if (o_.data) {
    basic.blockFile.clear();
    basic.maskFile.clear();
    basic.colours = mapped.palette;
  } else if (palFile) {
    basic.paletteFile = BaseName(*palFile);
  }
  WriteBasic(basic, Side(out, ".BAS"), out);
}

void Conversion::BsvToBasic(const Input& in, const std::string& out) {
  const IndexedPicture pic = LoadBsv(in);
  BasicPicture basic;
  basic.width = pic.width;
  basic.height = pic.height;
  basic.starts = {0};
  basic.blocks = MakeBlock(pic.width, pic.height, pic.pixels);
  basic.x = o_.at ? (*o_.at)[0] : 0;
  basic.y = o_.at ? (*o_.at)[1] : 0;
  OnScreen(in.name, pic.width, pic.height, basic.x, basic.y);
  if (!o_.data) basic.blockFile = BaseName(in.name);
  if (o_.palette) {
    const Palette256 colours = LoadPalette();
    if (o_.data) {
      basic.colours = colours;
    } else if (PaletteKindOf(PaletteInput()) == PaletteKind::Morvin) {
      basic.paletteFile = BaseName(*o_.palette);
    } else {
      // The program reads a MORVIN .PAL: another kind of palette is written as one.
      WriteSide(Side(out, ".PAL"), out, WritePalette(colours, PaletteKind::Morvin));
      basic.paletteFile = BaseName(Side(out, ".PAL"));
    }
  }
  WriteBasic(basic, out, out);
}

}  // namespace morvin
