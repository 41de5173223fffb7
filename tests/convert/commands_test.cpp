// morvin-convert's command lines as a table: what goes in, the exit status, and which files
// exist after, in a directory staged afresh for each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "convert/convert_run.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

// Every file under the directory (directories end in '/', links show their target) with
// its bytes.
std::map<std::string, Bytes> Tree(const fs::path& root) {
  std::map<std::string, Bytes> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      out[name + " -> " + fs::read_symlink(it->path()).string()] = {};
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      out[name + "/"] = {};
    } else {
      out[name] = Read(it->path());
    }
  }
  return out;
}

std::vector<Rgba> Opaque(int w, int h) {
  const auto pal = DistinctPalette();
  std::vector<Rgba> px;
  for (int i = 0; i < w * h; ++i) px.push_back(Colour8(pal[static_cast<std::size_t>(i * 7 % 256)]));
  return px;
}

// The files every case starts from.
void Stage() {
  Write("in.png", RgbaPng(40, 30, Opaque(40, 30)));
  Write("bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  Write("GAME.PAL", PalFile(DistinctPalette()));
  Write("u.gpl", {'G', 'I',  'M', 'P', ' ', 'P', 'a', 'l',  'e', 't', 't',
                  'e', '\n', '1', ' ', '2', ' ', '3', '\t', 'a', '\n'});
  const Bytes px(40 * 30, 9);
  const Bytes block = MakeBlock(40, 30, px);
  Write("PIC.BSV", BsvFile(block, block.size()));
  // An animation of three frames, made once by ImageMagick.
  static const Bytes gif = [] {
    EXPECT_EQ(std::system("convert -size 4x4 xc:red xc:green xc:blue -loop 0 a.gif"), 0);
    return Read("a.gif");
  }();
  Write("a.gif", gif);
  for (const char* dir : {"W.BAS", "Z.PAL", "pics", "outdir"}) fs::create_directory(dir);
  fs::create_symlink("pics", "dlink.bsv");
  fs::create_symlink("GAME.PAL", "sym.gpl");
  fs::create_hard_link("GAME.PAL", "hard.pal");
  fs::create_symlink("nowhere.png", "dangling.png");
}

struct Case {
  std::vector<std::string> args;
  int status;
  std::vector<std::string> created;  // the files that exist after and not before
  const char* message;               // part of the standard error
};

TEST(ConvertCommands, EachCommandEndsWithItsStatusAndExactlyItsFiles) {
  const Case cases[] = {
      // A failed conversion writes nothing, whichever of its outputs fails.
      {{"in.png", "W.BSV", "--basic"}, 1, {}, "W.BAS: is a directory"},
      {{"in.png", "Z.BSV"}, 1, {}, "Z.PAL: is a directory"},
      {{"in.png", "dlink.bsv"}, 1, {}, "dlink.bsv: is a link to a directory"},
      {{"in.png", "dangling.png"}, 1, {}, "leads to no file"},
      {{"--out", "outdir", "in.png", "bad.png"}, 1, {}, "bad.png"},
      // An output never replaces an input, by any of its names.
      {{"GAME.PAL", "GAME.PAL"}, 2, {}, "GAME.PAL is also an input"},
      {{"u.gpl", "u.gpl"}, 2, {}, "u.gpl is also an input"},
      {{"a.gif", "a.gif"}, 2, {}, "a.gif is also an input"},
      {{"GAME.PAL", "hard.pal"}, 2, {}, "hard.pal is also an input"},
      {{"GAME.PAL", "sym.gpl"}, 2, {}, "sym.gpl is also an input"},
      {{"--out", ".", "--to", "pal", "GAME.PAL"}, 2, {}, "GAME.PAL is also an input"},
      {{"--out", "outdir", "in.png", "pics/../in.png"},
       2,
       {},
       "outdir/in.BSV would be written twice"},
      {{"--palette", "GAME.PAL", "in.png", "x.png"}, 0, {"x.png"}, ""},
      // MORVIN's own files: never as a side file, as a named output only with --force.
      {{"in.png", "pics/DEFAULT.BSV"}, 2, {}, "pics/DEFAULT.PAL, one of MORVIN's own files"},
      {{"in.png", "pics/undo.bsv"}, 2, {}, "give --force"},
      {{"u.gpl", "pics/DEFAULT.PAL"}, 2, {}, "give --force"},
      {{"u.gpl", "pics/DEFAULT.PAL", "--force"}, 0, {"pics/DEFAULT.PAL"}, ""},
      {{"in.png", "pics/UNDO.BSV", "--force"}, 0, {"pics/UNDO.BSV", "pics/UNDO.PAL"}, ""},
      // What an option applies to.
      {{"in.png", "X.BSV", "--at", "1,1"}, 2, {}, "--at applies to an MRG or BAS output"},
      {{"in.png", "X.BSV", "--remove-black"}, 2, {}, "--remove-black applies to an MRG"},
      {{"PIC.BSV", "x.bmp", "--transparent", "3"}, 2, {}, "--transparent applies to a picture"},
      {{"PIC.BSV", "X.MRG", "--scale", "2"}, 2, {}, "--scale applies to a PNG, GIF or BMP"},
      {{"GAME.PAL", "x.gpl", "--palette", "GAME.PAL"}, 2, {}, "--palette applies to a picture"},
      {{"PIC.BSV", "X.MRG", "--palette", "GAME.PAL"}, 2, {}, "--palette applies to a picture"},
      {{"PIC.BSV", "X.PAL"}, 2, {}, "a .bsv file becomes .png .gif .bmp .mrg .bas"},
      {{"X.MRG", "x.png"}, 2, {}, "MRG and BAS files are written, not read"},
      {{"in.png", "X.BSV", "--gap", "1"}, 2, {}, "--gap goes with --tiles"},
      {{"in.png", "X.BSV", "--data"}, 2, {}, "--data applies to a BAS output"},
      {{"in.png", "X.BAS"}, 2, {}, "only with --data"},
      {{"in.png", "X.BSV", "--mask", "--transparent", "4"}, 2, {}, "does not go with --mask"},
      {{"in.png", "X.BSV", "--dither", "--dither"}, 2, {}, "--dither is given twice"},
      {{"in.png", "X.BSV", "--colours=8", "--colours", "9"}, 2, {}, "--colours is given twice"},
      {{"in.png", "X.BSV", "--tiles", "16x16", "--fit"}, 2, {}, "--fit does not go"},
      {{"in.png", "X.JPG"}, 2, {}, ".jpg is read only"},
      {{"PIC.BSV", "x.jpeg"}, 2, {}, "written as .png, .gif or .bmp"},
      {{"PIC.BSV", "x.gif", "--scale=2"}, 0, {"x.gif"}, ""},
      {{"in.png", "X.MRG", "--at=10,20", "--colours=16"}, 0, {"X.MRG", "X.PAL"}, ""},
      // BASIC: names it can hold, a box on the screen, a MORVIN palette to read.
      {{"in.png", "a\"b.BSV", "--basic"}, 2, {}, "holds a quote"},
      {{"PIC.BSV", "P.BAS", "--at", "300,190"}, 1, {}, "reaches off the 320x200 screen"},
      {{"in.png", "X.BSV", "--basic", "--at", "281,170"}, 1, {}, "reaches off"},
      {{"in.png", "OUT.BSV", "--basic"}, 0, {"OUT.BSV", "OUT.PAL", "OUT.BAS"}, ""},
      {{"in.png", "OUT.BSV", "--basic", "--palette", "u.gpl"},
       0,
       {"OUT.BSV", "OUT.PAL", "OUT.BAS"},
       ""},
      {{"in.png", "OUT.BSV", "--basic", "--palette", "GAME.PAL"}, 0, {"OUT.BSV", "OUT.BAS"}, ""},
      {{"PIC.BSV", "P.BAS", "--palette", "u.gpl"}, 0, {"P.BAS", "P.PAL"}, ""},
      {{"in.png", "long name.BSV", "--basic"},
       0,
       {"long name.BSV", "long name.PAL", "long name.BAS"},
       "warning: long name.BSV is no DOS 8.3 name"},
      {{"in.png", "ONE.BAS", "--data"}, 0, {"ONE.BAS"}, ""},
      // Several inputs into a directory, all or nothing.
      {{"--out", "outdir", "in.png", "a.gif", "PIC.BSV"},
       0,
       {"outdir/in.BSV", "outdir/in.PAL", "outdir/a.BSV", "outdir/a.PAL", "outdir/PIC.png"},
       ""},
      {{"--out", "outdir", "--to", "gif", "in.png", "PIC.BSV"},
       0,
       {"outdir/in.gif", "outdir/PIC.gif"},
       ""},
      {{"--out", "outdir", "GAME.PAL"}, 2, {}, "--out needs --to KIND"},
      {{"--out", "outdir", "in.png", "sub/in.png"}, 1, {}, "sub/in.png"},
      // Standard output needs its kind; it has no name for side files.
      {{"in.png", "-"}, 2, {}, "needs --to KIND"},
      {{"in.png", "-", "--to", "bsv"}, 2, {}, "has no name for the .PAL file"},
      {{"in.png", "-", "--to", "gif"}, 0, {}, ""},
      {{"in.png", "X.BSV", "--to", "gif"}, 2, {}, "--to applies to standard output"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Scratch dir;
    Stage();
    const auto before = Tree(".");
    const Result r = Convert(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 2 ? 2 : 1) << r.err;
    }
    // Exactly the files named are new, and no file that was there has changed.
    auto after = Tree(".");
    for (const std::string& f : c.created) {
      EXPECT_EQ(after.erase(f), 1u) << f;
      EXPECT_EQ(before.count(f), 0u) << f;
    }
    EXPECT_EQ(after, before);
  }
}

TEST(ConvertCommands, OutputsKeepTheirModeAndLinksToFilesAreWrittenThrough) {
  Scratch dir;
  Stage();
  ASSERT_EQ(Convert({"in.png", "OLD.BSV"}).status, 0);
  ::chmod("OLD.BSV", 0640);
  ::chmod("OLD.PAL", 0600);
  fs::create_directory("real");
  fs::rename("OLD.BSV", "real/OLD.BSV");
  fs::create_symlink("real/OLD.BSV", "link.bsv");
  ASSERT_EQ(Convert({"--palette", "GAME.PAL", "in.png", "link.bsv"}).status, 0);
  EXPECT_TRUE(fs::is_symlink("link.bsv"));
  EXPECT_EQ(fs::read_symlink("link.bsv"), "real/OLD.BSV");
  struct stat st {};
  ASSERT_EQ(::stat("real/OLD.BSV", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(Convert({"in.png", "OLD.BSV"}).status, 0);
  ASSERT_EQ(::stat("OLD.PAL", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The picture through the link is the one made onto GAME.PAL: the PNG's exact colours.
  const Bytes bsv = Read("real/OLD.BSV");
  ASSERT_EQ(bsv.size(), 7u + 4 + 40 * 30);
  EXPECT_EQ(bsv[11 + 5], 5 * 7 % 256);
}

TEST(ConvertCommands, PipesTakeStandardInputByItsContentAndWriteStandardOutput) {
  Scratch dir;
  Stage();
  const Bytes png = Read("in.png");
  const Result gif =
      Convert({"--palette=GAME.PAL", "-", "-", "--to=gif"}, std::string(png.begin(), png.end()));
  ASSERT_EQ(gif.status, 0) << gif.err;
  EXPECT_EQ(gif.out.substr(0, 6), "GIF87a");
  // Back through a file: the same pixels.
  Write("back.gif", Bytes(gif.out.begin(), gif.out.end()));
  ASSERT_EQ(Convert({"--palette", "GAME.PAL", "back.gif", "A.BSV"}).status, 0);
  ASSERT_EQ(Convert({"--palette", "GAME.PAL", "in.png", "B.BSV"}).status, 0);
  EXPECT_EQ(Read("A.BSV"), Read("B.BSV"));
  const Bytes pal = Read("GAME.PAL");
  const Result gpl = Convert({"-", "-", "--to", "gpl"}, std::string(pal.begin(), pal.end()));
  ASSERT_EQ(gpl.status, 0);
  EXPECT_EQ(gpl.out.substr(0, 13), "GIMP Palette\n");
  EXPECT_EQ(Convert({"-", "x.gpl"}, "no kind").status, 2);
  const Bytes hex = {'f', 'f', '0', '0', '0', '0', '\n'};
  const Result fromHex =
      Convert({"--from", "hex", "-", "X.PAL"}, std::string(hex.begin(), hex.end()));
  ASSERT_EQ(fromHex.status, 0) << fromHex.err;
  EXPECT_EQ(PaletteEntryAt(Read("X.PAL"), 0), PackColour(63, 0, 0));
}

TEST(ConvertCommands, VersionHelpAndWarningsSayExactlyWhat) {
  Scratch dir;
  Stage();
  const Result v = Convert({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("morvin-convert ") + MORVIN_VERSION + "\n");
  const Result h = Convert({"-h"});
  EXPECT_EQ(h.status, 0);
  for (const char* text : {".jpeg  read only", ".jpg   read only", "--tiles WxH[,N]", "--gap G",
                           "--mask", "--data", ".bmp   read, written", "--out DIR", "--match RULE",
                           "--force", "--version", "--opt=VALUE", "standard input"}) {
    EXPECT_NE(h.out.find(text), std::string::npos) << text;
  }
  // A noisy full screen: its GIF passes Load G's limit by a stated amount, its MRG is long.
  std::vector<Rgba> noise;
  std::uint32_t seed = 3;
  const auto pal = DistinctPalette();
  for (int i = 0; i < 320 * 200; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(Colour8(pal[seed >> 24]));
  }
  Write("noise.png", RgbaPng(320, 200, noise));
  const Result g = Convert({"--palette", "GAME.PAL", "noise.png", "N.GIF"});
  ASSERT_EQ(g.status, 0);
  const std::size_t size = fs::file_size("N.GIF");
  ASSERT_GT(size, 32000u);
  std::string over = std::to_string(size - 32000);
  if (over.size() > 3) over.insert(over.size() - 3, ",");
  EXPECT_NE(g.err.find(", " + over + " more than the 32,000 that MORVIN's Load G reads"),
            std::string::npos)
      << g.err;
  const Result m = Convert({"--palette", "GAME.PAL", "noise.png", "N.MRG"});
  ASSERT_EQ(m.status, 0);
  EXPECT_NE(m.err.find("warning: N.MRG is "), std::string::npos);
  EXPECT_NE(m.err.find("a BSV file (BLOAD and PUT) suits this picture better"), std::string::npos);
  EXPECT_EQ(Convert({"--palette", "GAME.PAL", "in.png", "S.MRG"}).err, "");
}

}  // namespace

// --match picks the rule the pixels take the palette's colours by, and a raw DOS palette (.dat)
// serves wherever a palette file does. Dark red (40, 0, 0) lies nearer grey (20, 20, 20) by the
// largest component and nearer bright red (63, 0, 0) to the eye.
TEST(ConvertCommands, MatchRulesAndRawPalettesReachTheMapping) {
  Scratch s;
  std::array<PackedColor, 256> pal{};
  pal[1] = PackColour(20, 20, 20);
  pal[2] = PackColour(63, 0, 0);
  Write("GAME.PAL", PalFile(pal));
  Bytes raw(768, 0);
  for (int i = 0; i < 256; ++i) {
    const ColourLevels c = SplitColour(pal[static_cast<std::size_t>(i)]);
    raw[static_cast<std::size_t>(i * 3)] = static_cast<std::uint8_t>(c.red);
    raw[static_cast<std::size_t>(i * 3 + 1)] = static_cast<std::uint8_t>(c.green);
    raw[static_cast<std::size_t>(i * 3 + 2)] = static_cast<std::uint8_t>(c.blue);
  }
  Write("DOS.DAT", raw);
  const Rgba darkRed{162, 0, 0, 255};  // level 40 of 63
  Write("in.png", RgbaPng(2, 1, {darkRed, darkRed}));
  // The first pixel of a BSV follows its 7-byte header and the block's width and height.
  const auto firstPixel = [](const char* name) { return Read(name).at(11); };

  const struct {
    std::vector<std::string> args;
    const char* out;
    int index;
  } cases[] = {
      {{"in.png", "P.BSV", "--palette", "GAME.PAL"}, "P.BSV", 2},
      {{"in.png", "M.BSV", "--palette", "GAME.PAL", "--match", "max-channel"}, "M.BSV", 1},
      {{"in.png", "Q.BSV", "--palette", "GAME.PAL", "--match=perceptual"}, "Q.BSV", 2},
      {{"in.png", "D.BSV", "--palette", "DOS.DAT"}, "D.BSV", 2},
  };
  for (const auto& c : cases) {
    const Result r = Convert(c.args);
    ASSERT_EQ(r.status, 0) << c.out << ": " << r.err;
    EXPECT_EQ(firstPixel(c.out), c.index) << c.out;
  }

  ASSERT_EQ(Convert({"GAME.PAL", "OUT.DAT"}).status, 0);
  EXPECT_EQ(Read("OUT.DAT"), raw);
  ASSERT_EQ(Convert({"DOS.DAT", "BACK.PAL"}).status, 0);
  EXPECT_EQ(Read("BACK.PAL"), Read("GAME.PAL"));
  EXPECT_EQ(Convert({"--from", "dat", "-", "PIPE.PAL"}, std::string(raw.begin(), raw.end())).status,
            0);
  EXPECT_EQ(Read("PIPE.PAL"), Read("GAME.PAL"));
}

}  // namespace morvin
