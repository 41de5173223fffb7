/*
 * Turns down commands that cannot work or that hold an option without effect, with a message
 * saying what would work. RefuseCommand judges by the two kinds, the names and the options alone,
 * and throws UsageError at the first thing wrong. MrgOnScreen needs the finished picture and its
 * position, and throws FileError.
 */
#include <filesystem>

#include "convert/run.h"

namespace morvin {

namespace fs = std::filesystem;

std::string Conversion::ExtensionOf(const std::string& name,
                                    const std::optional<std::string>& given) const {
  // Only the name - takes the given extension: "PNG" becomes ".png". For a named file it is
  // ignored, which is why --from and --to have rules of their own below.
  if (name == "-" && given) return "." + LowerCase(*given);
  return LowerCase(fs::path(name).extension().string());
}

// A conversion there is none of, a picture kind that is not written, and each option that
// would do nothing, saying what it applies to.
void Conversion::RefuseCommand(Kind from, Kind to, const std::string& in,
                               const std::string& out) const {
  const std::string inExt = ExtensionOf(in, o_.from);
  const std::string outExt = ExtensionOf(out, o_.to);
  if (!Converts(from, to)) {
    throw UsageError{"no conversion from " + inExt + " to " + outExt + ": a " + inExt +
                     " file becomes " + TargetsOf(from)};
  }
  // The output's extension must have a row by now, as the pointer is read without a test.
  const KindRow* written = RowOf(outExt);
  if (!written->written) {
    throw UsageError{"pictures are written as " + ListOf(Kind::Picture, true, false) + " (" +
                     written->extension + " is read only), not " + out};
  }
  const bool picture = from == Kind::Picture;
  // This string and the next must outlive the rules, which keep only pointers to their characters.
  const std::string scaled = "a " + ListOf(Kind::Picture, true, true) + " output";
  const std::string clear = "a picture input, and a BSV written as " +
                            ListRows([](const KindRow& r) { return r.clear; }, true);
  const bool bas = to == Kind::Bas || o_.basic;
  const bool blocks = picture && (to == Kind::Bsv || to == Kind::Bas);
  struct Rule {
    const char* option;
    bool applies;
    const char* what;
  };
  // `applies` is worked out for this one conversion, and the first row that fails is the one
  // reported. An option without a row here is never refused by the loop, so a new option of
  // limited use needs one.
  const Rule rules[] = {
      {"--palette", picture || (from == Kind::Bsv && (to == Kind::Picture || to == Kind::Bas)),
       "a picture input, and a BSV written as a picture or BAS"},
      {"--colours", picture, "a picture input (its new palette)"},
      {"--dither", picture, "a picture input"},
      {"--match", picture, "a picture input"},
      {"--transparent", picture || (from == Kind::Bsv && written->clear), clear.c_str()},
      {"--crop", picture, "a picture input"},
      {"--fit", picture, "a picture input"},
      {"--scale", to == Kind::Picture, scaled.c_str()},
      {"--remove-black", to == Kind::Mrg, "an MRG output"},
      {"--at", to == Kind::Mrg || bas, "an MRG or BAS output (or --basic)"},
      {"--basic", picture && to == Kind::Bsv, "a picture written as a BSV"},
      {"--data", bas, "a BAS output (or --basic)"},
      {"--tiles", blocks || from == Kind::Bsv,
       "a picture written as a BSV or BAS, and a BSV input"},
      {"--mask", blocks, "a picture written as a BSV or BAS"},
      {"--from", in == "-", "standard input (-)"},
      {"--to", out == "-" || o_.outDir, "standard output (-) and --out"},
  };
  for (const Rule& r : rules) {
    // Only options that were given count, so a default value is never refused.
    if (o_.given.count(r.option) && !r.applies) {
      throw UsageError{std::string(r.option) + " applies to " + r.what + ", not to " + in +
                       " into " + out};
    }
  }
  // Each rule looks at one option, so this pair needs its own test: from a BSV to an MRG, both
  // pass alone.
  if (o_.at && o_.tiles) throw UsageError{"--at does not go with --tiles: the tiles are laid out"};
}

void Conversion::MrgOnScreen(const Input& in, Kind from, const IndexedPicture& pic, int x, int y) {
  // A box may touch the edge: 320 wide fits at x = 0 but not at x = 1. This looks only at the
  // right and bottom edges.
  const bool fits = x + pic.width <= ScreenWidth && y + pic.height <= ScreenHeight;
  if (!fits && from == Kind::Bsv && !o_.tiles) {
    const BsvInput bsv = LoadBsv(in);
    const int blocks = BlockCount(in, bsv);
    // Twelve blocks of 32x32 in one row are 384 wide and go off the screen, but fit when laid out
    // in rows. A single block gains nothing from that and gets the plain message of OnScreen.
    if (blocks > 1) {
      const std::string block = SizeText(bsv.sheet.width, bsv.sheet.height);
      throw FileError{
          in.name, "the " + std::to_string(blocks) + " blocks of " + block + " side by side, " +
                       SizeText(pic.width, pic.height) + " at " + std::to_string(x) + "," +
                       std::to_string(y) + ", reach off the 320x200 screen (--tiles " + block +
                       (o_.at ? ", without --at," : "") + " lays them out in rows of the screen)"};
    }
  }
  // Reached by every picture not refused above, so this is the check that decides; the branch
  // before it only words one case better.
  OnScreen(in.name, pic.width, pic.height, x, y);
}

}  // namespace morvin
