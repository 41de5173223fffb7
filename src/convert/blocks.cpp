/*
 * Turns pictures into BSV blocks, and pictures or existing BSV files into BASIC programs that show
 * them. PictureToBlocks cuts tiles if asked, maps the pixels to a palette, packs the blocks and
 * writes the files; BsvToBasic takes its blocks as stored. Both describe the result in a
 * BasicPicture and pass it to WriteBasic, which checks it before generating text. In that
 * description an empty file name means DATA lines, while the separate list of paths keeps full
 * names for the directory check.
 */
#include <algorithm>
#include <filesystem>

#include "convert/run.h"
#include "convert/sheet.h"
#include "formats/bsv.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

// Whether the two files lie in one directory.
bool Beside(const std::string& a, const std::string& b) {
  // A bare file name has an empty parent path, which equivalent could not look up, so it stands
  // for the current directory.
  const auto directory = [](const std::string& name) {
    const fs::path p = fs::path(name).parent_path();
    return p.empty() ? fs::path(".") : p;
  };
  // With the error code nothing is thrown: a directory that cannot be examined counts as a
  // different one, and the caller only warns.
  std::error_code ec;
  return fs::equivalent(directory(a), directory(b), ec);
}

}  // namespace

// A BASIC program: the names it opens must go in its strings, should open under DOS, and are
// looked for in the directory the program runs in; `paths` are the files by those names.
void Conversion::WriteBasic(const BasicPicture& pic, const std::string& bas,
                            const std::string& beside, const std::vector<std::string>& paths) {
  // Unused names are empty and pass all three tests. A quote or excess length would break the
  // generated line, so those throw; a name outside 8.3 still works in QB64 and only warns.
  for (const std::string& name : {pic.blockFile, pic.maskFile, pic.paletteFile.value_or("")}) {
    if (name.find('"') != std::string::npos) {
      throw UsageError{name + " cannot go in a BASIC string: the name holds a quote"};
    }
    if (name.size() > MaxBasicName) {
      throw UsageError{name + " is too long for a line of a BASIC program (at most " +
                       std::to_string(MaxBasicName) + " characters)"};
    }
    if (!name.empty() && !IsDosName(name)) {
      Warn(name + " is no DOS 8.3 name: QuickBasic under DOS cannot open it (QB64 can)");
    }
  }
  // Elements are counted rounded up: 65,534 bytes make 32767 elements and pass, 65,535 make 32768
  // and are refused, although a BSV file can hold them.
  if (ArrayElements(pic.blocks.size()) > MaxArrayElements) {
    throw FileError{bas, "would need an array of " + Grouped(pic.blocks.size()) +
                             " bytes, more than the 65,534 of a BASIC INTEGER array"};
  }
  for (const std::string& path : paths) {
    if (!Beside(path, bas)) {
      Warn(bas + " opens " + BaseName(path) + " in the directory it runs in, but " + path +
           " is not beside it: copy it there");
    }
  }
  const std::string text = BasicProgram(pic);
  // Equal names mean the program is the main output; otherwise it is an extra file accompanying
  // that output.
  if (bas == beside) {
    Write(bas, text);
  } else {
    WriteSide(bas, beside, text);
  }
  WarnLongModule(bas, text, "the picture in a BSV file (BLOAD and PUT, without --data)");
}

void Conversion::PictureToBlocks(const Input& in, const std::string& out, Kind to) {
  if (to == Kind::Bas && !o_.data) {
    throw UsageError{
        "a picture becomes a .BAS program only with --data (the picture in DATA "
        "lines); else write a .BSV with --basic"};
  }
  Picture pic = Framed(LoadPicture(in), in.name, !o_.tiles);
  // Only the tiles taken are matched onto a palette.
  int tileHeight = pic.height;
  if (o_.tiles) {
    TileStrip strip;
    try {
      strip = CutTiles(pic, o_.tiles->width, o_.tiles->height, o_.gap.value_or(0), o_.tiles->count);
    } catch (const ConvertError& e) {
      // Rethrown so that the message carries the name of the input.
      throw FileError{in.name, e.what()};
    }
    // With an explicit tile count, leaving pixels out is part of the request, so there is no
    // warning.
    if (!o_.tiles->count && (strip.columnsLeft > 0 || strip.rowsLeft > 0)) {
      std::string left;
      if (strip.columnsLeft > 0) left = std::to_string(strip.columnsLeft) + " columns at the right";
      if (strip.rowsLeft > 0) {
        left +=
            (left.empty() ? "" : " and ") + std::to_string(strip.rowsLeft) + " rows at the bottom";
      }
      Warn(in.name + " is " + SizeText(pic.width, pic.height) + ": its tiles of " +
           SizeText(o_.tiles->width, o_.tiles->height) + " leave out " + left + " of its pixels");
    }
    // From here the tiles take the picture's place, and tileHeight says where one ends and the
    // next begins. Without tiles it is still the full height, giving a single block.
    pic = std::move(strip.tiles);
    tileHeight = o_.tiles->height;
  }
  // One flag per pixel, taken from the picture before mapping, since Blocks receives the
  // transparency separately from the mapped pixels.
  std::vector<bool> transparent(pic.pixels.size());
  std::transform(pic.pixels.begin(), pic.pixels.end(), transparent.begin(), IsTransparent);
  const IndexedPicture mapped = Mapped(pic, in.name);
  const SpriteBlocks sprites = Blocks(mapped, transparent, o_.mask, tileHeight);
  // A single block as GET makes it; tiles each on an INTEGER element.
  BlockArray array =
      o_.tiles ? PackBlocks(sprites.blocks) : BlockArray{sprites.blocks.front(), {0}};
  // Checked before the first write, so an oversized result leaves no output behind.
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
    // Masks are packed like the blocks because the program uses one start index for both arrays.
    basic.masks = o_.tiles ? PackBlocks(sprites.masks).bytes : sprites.masks.front();
  }
  if (o_.at) {
    basic.x = (*o_.at)[0];
    basic.y = (*o_.at)[1];
    OnScreen(in.name, basic.width, basic.height, basic.x, basic.y);
  }
  if (to == Kind::Bas) {
    // The file names are still empty here, so blocks, masks and colours all go into DATA lines and
    // there are no paths to check.
    basic.colours = mapped.palette;
    WriteBasic(basic, out, out, {});
    return;
  }
  Write(out, BsvFile(array.bytes, array.bytes.size()));
  std::vector<std::string> paths = {out};
  basic.blockFile = BaseName(out);
  std::optional<std::string> palFile;
  // Without --palette, the mapped palette is written beside the blocks even if no program is
  // wanted. With it, a file is needed only for a program that does not carry its colours in DATA
  // lines.
  if (fresh) {
    palFile = Side(out, ".PAL");
    WriteSide(*palFile, out, WritePalette(mapped.palette, PaletteKind::Morvin));
  } else if (o_.basic && !o_.data) {
    palFile = ProgramPalette(mapped.palette, out);
  }
  if (o_.mask) {
    basic.maskFile = BaseName(Side(out, ".MSK"));
    paths.push_back(Side(out, ".MSK"));
    WriteSide(Side(out, ".MSK"), out, BsvFile(*basic.masks, basic.masks->size()));
  }
  if (!o_.basic) return;
  // Clearing the names is what makes BasicProgram choose DATA over BLOAD. The files written above
  // remain, but the program opens none of them.
  if (o_.data) {
    basic.blockFile.clear();
    basic.maskFile.clear();
    basic.colours = mapped.palette;
    paths.clear();
  } else if (palFile) {
    // The program gets the bare name, as it looks in its own directory; the full path serves the
    // check that the file is there.
    basic.paletteFile = BaseName(*palFile);
    paths.push_back(*palFile);
  }
  WriteBasic(basic, Side(out, ".BAS"), out, paths);
}

// The MORVIN .PAL a program reads: --palette itself, or a palette of another kind (or from
// standard input) written as one beside the output.
std::string Conversion::ProgramPalette(const Palette256& colours, const std::string& out) {
  // Needs --palette to be set, as both callers ensure. Standard input is ruled out first, because
  // a program cannot open it by name.
  if (*o_.palette != "-" && PaletteKindOf(PaletteInput()) == PaletteKind::Morvin) {
    return *o_.palette;
  }
  WriteSide(Side(out, ".PAL"), out, WritePalette(colours, PaletteKind::Morvin));
  return Side(out, ".PAL");
}

void Conversion::BsvToBasic(const Input& in, const std::string& out) {
  const BsvInput bsv = LoadBsv(in);
  const int count = BlockCount(in, bsv);
  BasicPicture basic;
  basic.width = bsv.sheet.width;
  basic.height = bsv.sheet.height;
  // Only the first count starts are shown, though the whole data is loaded; count must not exceed
  // the starts available.
  basic.starts.assign(bsv.sheet.starts.begin(), bsv.sheet.starts.begin() + count);
  // The whole of the file's data, as BLOAD loads it.
  basic.blocks = bsv.data;
  // Several blocks get their places from the layout in BasicProgram, which ignores x and y.
  if (count > 1 && o_.at) {
    throw UsageError{"--at places a single block, and " + in.name + " holds " +
                     std::to_string(count) + " (they are laid out)"};
  }
  basic.x = o_.at ? (*o_.at)[0] : 0;
  basic.y = o_.at ? (*o_.at)[1] : 0;
  OnScreen(in.name, basic.width, basic.height, basic.x, basic.y);
  std::vector<std::string> paths;
  if (!o_.data) {
    if (in.name == "-") {
      throw UsageError{
          "a program BLOADs its BSV by name, and standard input has none: give "
          "--data, or name the BSV"};
    }
    basic.blockFile = BaseName(in.name);
    paths.push_back(in.name);
  }
  // Without --palette neither colour field is set, and the program keeps the screen mode's
  // starting colours.
  if (o_.palette) {
    const Palette256 colours = LoadPalette();
    if (o_.data) {
      basic.colours = colours;
    } else {
      const std::string pal = ProgramPalette(colours, out);
      basic.paletteFile = BaseName(pal);
      paths.push_back(pal);
    }
  }
  WriteBasic(basic, out, out, paths);
}

}  // namespace morvin
