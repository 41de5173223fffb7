// The table of kinds is the one list of what the converter reads and writes: the help, the
// refusals, the manual page, the manual's chapter and the completion all say the same.
#include "convert/kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "convert/commandline.h"
#include "convert/convert_run.h"
#include "convert/encode_test_util.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

// Reads a file of the source tree into a string, so that the tests can search it with find and cut
// it with substr.
std::string Source(const std::string& path) {
  const Bytes b = Read(fs::path(MORVIN_SOURCE_DIR) / path);
  return {b.begin(), b.end()};
}

// The options of --help's list of them: "--palette", ...
std::set<std::string> HelpOptions() {
  const std::string help = HelpText();
  // The list is cut at its heading so that an option mentioned above it is not collected. Without
  // the heading, find gives npos and substr throws, which fails the test. The regex iterators
  // below point into this string, so it has to stay a named variable.
  const std::string list = help.substr(help.find("\nOptions"));
  std::set<std::string> out;
  // Exactly two spaces and then two hyphens mark an option's own line; continuation lines are
  // indented deeper and do not match. A line starting "  --aa, --bb " gives both names, as groups
  // 1 and 3.
  static const std::regex option(R"(\n  (--[a-z-]+)(, (--[a-z-]+))?)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), option);
       it != std::sregex_iterator(); ++it) {
    out.insert((*it)[1]);
    if ((*it)[3].matched) out.insert((*it)[3]);
  }
  return out;
}

// What the completion offers for the command line typed so far, sorted, in `dir`.
std::set<std::string> Completed(const fs::path& dir, const std::string& line) {
  // Does by hand what bash does before it calls a completion function. Each "=" becomes a word of
  // its own, and a line that ends in a space or "=" gets an empty last word, the one being
  // completed: "morvin-convert a.png " becomes three words with COMP_CWORD 2, while
  // "morvin-convert --" stays two words with COMP_CWORD 1. The line stands between single quotes
  // in the script, so it must not contain one itself.
  const std::string script =
      "cd '" + dir.string() + "' && source /usr/share/bash-completion/bash_completion && source '" +
      (fs::path(MORVIN_SOURCE_DIR) / "packaging/morvin-convert.bash").string() + "' && line='" +
      line +
      "' && read -ra COMP_WORDS <<<\"${line//=/ = }\" && "
      "{ [[ $line != *[\\ =] ]] || COMP_WORDS+=(''); } && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) "
      "&& COMP_LINE=$line && COMP_POINT=${#COMP_LINE} && _morvin_convert; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"";
  // The script goes through a file because it holds single quotes of its own, which would clash
  // with those of a bash -c command. It lands in the directory whose files are being completed, so
  // the expected sets rely on a .sh file not being offered.
  const fs::path file = dir / "complete.sh";
  Write(file, Bytes(script.begin(), script.end()));
  std::FILE* p = popen(("bash '" + file.string() + "'").c_str(), "r");
  std::set<std::string> out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) {
    std::string word = buffer;
    if (!word.empty() && word.back() == '\n') word.pop_back();
    // With an empty COMPREPLY, printf still prints one bare line break, which must not count as an
    // offered word.
    if (!word.empty()) out.insert(word);
  }
  EXPECT_EQ(pclose(p), 0) << line;
  return out;
}

// The extensions of the rows written, or of those read, without their dot (".png" gives "png"),
// which is how --to and --from take them.
std::set<std::string> Extensions(bool written) {
  std::set<std::string> out;
  for (const KindRow& r : KindTable()) {
    if (written ? r.written : r.read) out.insert(std::string(r.extension).substr(1));
  }
  return out;
}

TEST(Kinds, EveryRowIsFoundListedInTheHelpAndReadOrRefusedByItsOwnReader) {
  const std::string help = HelpText();
  Scratch dir;
  Write("pic.png", RgbaPng(2, 2, std::vector<Rgba>(4, Rgba{255, 0, 0, 255})));
  for (const KindRow& r : KindTable()) {
    SCOPED_TRACE(r.extension);
    // Compares addresses, so the lookup has to return the table's own row; two rows with the same
    // extension would fail here, as one lookup cannot return both.
    EXPECT_EQ(RowOf(r.extension), &r);
    EXPECT_EQ(KindOfExtension(r.extension), r.kind);
    // Padding to ten characters checks the column layout too: a line break, two spaces and ".png"
    // make seven, so three spaces must follow. This also keeps an extension from matching the
    // start of a longer one.
    std::string line = "\n  " + std::string(r.extension);
    line.resize(10, ' ');
    EXPECT_NE(help.find(line), std::string::npos);
    EXPECT_NE(help.find(r.label), std::string::npos);
    // A reader is set for exactly the pictures that are read, and a writer for exactly those that
    // are written. Other kinds have no reader and leave the loop just below.
    EXPECT_EQ(r.kind == Kind::Picture && r.read, r.reader.has_value());
    EXPECT_EQ(r.kind == Kind::Picture && r.written, r.writer != nullptr);
    if (!r.reader) continue;
    // A PNG under the row's name is read by the row's reader: as itself, or refused as no picture
    // of the row's kind, never by another reader.
    const std::string name = std::string("as") + r.extension;
    Write(name, Read("pic.png"));
    const Result got = Convert({name, "OUT.BSV", "--force"});
    if (r.reader == PictureKind::Png) {
      EXPECT_EQ(got.status, 0) << got.err;
    } else {
      EXPECT_EQ(got.status, 1);
      EXPECT_NE(got.err.find(std::string("is no ") + r.name + " picture"), std::string::npos)
          << got.err;
    }
  }
  // An extension outside the table is refused as a command-line error, status 2, although the
  // bytes are a good PNG: a named file's kind comes from its name. Bytes that do not fit a known
  // name give status 1 instead, as above.
  EXPECT_EQ(RowOf(".tga"), nullptr);
  Write("pic.tga", Read("pic.png"));
  const Result unknown = Convert({"pic.tga", "OUT.BSV"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("the kind of pic.tga is unknown by its extension"), std::string::npos);
}

// The manual page as the build configures it names the version in its header.
TEST(Kinds, TheManualPageHeaderShowsTheVersion) {
  const fs::path page = fs::path(MORVIN_DATA_DIR) / "packaging" / "morvin-convert.1";
  if (!fs::exists(page)) GTEST_SKIP() << "this build makes no manual pages";
  const Bytes b = Read(page);
  const std::string text(b.begin(), b.end());
  // The whole first line is compared, including its date, so a new date in the page has to be
  // entered here as well.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            std::string(".TH MORVIN\\-CONVERT 1 2026-12-25 \"MORVIN ") + MORVIN_VERSION +
                "\" \"User Commands\"");
}

TEST(Kinds, TheHelpFitsEightyColumns) {
  std::istringstream help(HelpText());
  std::string line;
  int lines = 0;
  while (std::getline(help, line)) {
    ++lines;
    // getline drops the line break, so a line of exactly 80 is allowed. The size counts bytes, so
    // a character outside ASCII would count more than once.
    EXPECT_LE(line.size(), 80u) << line;
  }
  // Keeps an empty or cut-off help text from passing with hardly a line checked.
  EXPECT_GT(lines, 40);
}

// The help's text of an option, its lines joined: "each pixel N x N in a PNG, ...".
std::string HelpOf(const std::string& option) {
  const std::string help = HelpText();
  // The space after the name keeps "--at" from matching a longer option that starts the same way.
  const std::size_t at = help.find("\n  " + option + " ");
  EXPECT_NE(at, std::string::npos) << option;
  if (at == std::string::npos) return {};
  std::string text;
  std::istringstream lines(help.substr(at + 1));
  for (std::string line; std::getline(lines, line);) {
    // The first line is taken whatever its indent; after it, lines with at least three leading
    // spaces belong to the same option. The next option, with two, a heading or an empty line ends
    // the text.
    if (!text.empty() && line.rfind("   ", 0) != 0) break;
    text += line + " ";
  }
  return text;
}

// The option lines that name kinds name those rows of the table, and no others.
TEST(Kinds, TheHelpsOptionsNameTheKindsOfTheTableTheyApplyTo) {
  const struct {
    const char* option;
    bool (*names)(const KindRow&);
  } cases[] = {
      {"--scale", [](const KindRow& r) { return r.kind == Kind::Picture && r.written; }},
      {"--at", [](const KindRow& r) { return r.kind == Kind::Mrg || r.kind == Kind::Bas; }},
  };
  for (const auto& c : cases) {
    const std::string text = HelpOf(c.option);
    for (const KindRow& r : KindTable()) {
      // Word boundaries keep a kind's name from being found inside a longer word.
      const bool named = std::regex_search(text, std::regex(std::string("\\b") + r.name + "\\b"));
      // A name two rows share (JPEG) is named by either's due.
      const bool due = std::any_of(KindTable().begin(), KindTable().end(), [&](const KindRow& o) {
        return std::string(o.name) == r.name && c.names(o);
      });
      EXPECT_EQ(named, due) << c.option << " and " << r.name << ": " << text;
    }
  }
}

// Standard input of every kind read, without --from: taken when the table says its bytes show
// the kind, and refused when not; the help names the second ones for --from.
TEST(Kinds, StandardInputIsFoundByContentExactlyForTheRowsTheTableSays) {
  Scratch dir;
  std::vector<Rgba> pixels;
  for (int i = 0; i < 12; ++i)
    pixels.push_back({std::uint8_t(20 * i), 40, std::uint8_t(200 - i), 255});
  Write("pic.png", RgbaPng(4, 3, pixels));
  // Also writes S.PAL beside the BSV, the source of the palette samples below.
  ASSERT_EQ(Convert({"pic.png", "S.BSV"}).status, 0);
  const std::string help = HelpText();
  const std::size_t from = help.find("(--from KIND for ");
  ASSERT_NE(from, std::string::npos);
  const std::string needsFrom = help.substr(from, help.find(')', from) - from);
  for (const KindRow& r : KindTable()) {
    if (!r.read) continue;
    SCOPED_TRACE(r.extension);
    const std::string sample = std::string("sample") + r.extension;
    if (r.reader == PictureKind::Jpeg) {
      // The converter writes no JPEG, so libjpeg makes this sample: 4 x 3 pixels of three bytes
      // are the 36 grey samples.
      Write(sample, encode::Jpeg(4, 3, Bytes(36, 128), false, 90));
    } else if (r.kind == Kind::Picture || r.kind == Kind::Bsv) {
      ASSERT_EQ(Convert({"pic.png", sample, "--force"}).status, 0);
    } else {
      ASSERT_EQ(Convert({"S.PAL", sample}).status, 0);
    }
    const Bytes bytes = Read(sample);
    const char* out = r.kind == Kind::Picture ? "OUT.BSV"
                      : r.kind == Kind::Bsv   ? "out.png"
                                              : "out.gpl";
    const Result got = Convert({"-", out}, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(got.status == 0, r.sniffed) << got.err;
    // The backslash makes the extension's dot literal, giving a pattern such as "\.act\b".
    const bool listed =
        std::regex_search(needsFrom, std::regex("\\" + std::string(r.extension) + "\\b"));
    EXPECT_EQ(listed, !r.sniffed) << needsFrom;
  }
}

// A BSV written as each picture kind with --transparent: taken, and the colour shown clear,
// exactly by the rows the table says show it; refused for the others, naming the first ones.
TEST(Kinds, TransparencyIsWrittenByExactlyTheRowsTheTableSays) {
  Scratch dir;
  const Bytes pixels = {5, 1, 5, 2, 3, 5};
  const Bytes block = MakeBlock(3, 2, pixels);
  Write("T.BSV", BsvFile(block, block.size()));
  for (const KindRow& r : KindTable()) {
    if (r.kind != Kind::Picture || !r.written) continue;
    SCOPED_TRACE(r.extension);
    const std::string out = std::string("t") + r.extension;
    const Result got = Convert({"T.BSV", out, "--transparent", "5"});
    if (!r.clear) {
      EXPECT_EQ(got.status, 2);
      EXPECT_NE(got.err.find("--transparent applies to a picture input, and a BSV written as " +
                             ListRows([](const KindRow& k) { return k.clear; }, true)),
                std::string::npos)
          << got.err;
      continue;
    }
    ASSERT_EQ(got.status, 0) << got.err;
    // Reading back needs a reader, so a row that can write clear pixels must also be one that is
    // read.
    const Picture pic = ReadPicture(Read(out), *r.reader);
    ASSERT_EQ(pic.pixels.size(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Checks both directions: the pixels of colour 5, at 0, 2 and 5, are clear, and the other
      // three are not.
      EXPECT_EQ(IsTransparent(pic.pixels[i]), pixels[i] == 5) << i;
    }
  }
}

TEST(Kinds, RefusalsSayWhatEachKindBecomesFromTheTable) {
  const struct {
    Kind from;
    const char* becomes;
  } cases[] = {
      {Kind::Picture, ".png .gif .bmp .bsv .mrg, or .bas with --data"},
      {Kind::Bsv, ".png .gif .bmp .mrg .bas"},
      {Kind::Palette, ".pal .gpl .act .hex .dat"},
      {Kind::Mrg, "nothing: MRG and BAS files are written, not read"},
  };
  // The expected texts are spelled out rather than built from the table, so a new or reordered row
  // has to be entered here too.
  for (const auto& c : cases) EXPECT_EQ(TargetsOf(c.from), c.becomes);
  // The second argument picks the rows written (true) or read (false), the third their names
  // instead of their extensions. JPEG comes up once although two rows share that name.
  EXPECT_EQ(ListOf(Kind::Picture, true, false), ".png, .gif or .bmp");
  EXPECT_EQ(ListOf(Kind::Picture, true, true), "PNG, GIF or BMP");
  EXPECT_EQ(ListOf(Kind::Picture, false, true), "PNG, GIF, BMP or JPEG");
  EXPECT_EQ(ListRows([](const KindRow& r) { return r.kind == Kind::Palette && !r.sniffed; }, false,
                     "and"),
            ".act, .hex and .dat");
}

TEST(Kinds, TheManualPageAndTheManualListEveryKindAndEveryOptionOfTheHelp) {
  const std::string page = Source("man/morvin-convert.1");
  const std::string doc = Source("data/MORVIN.DOC");
  const std::size_t from = doc.find("\n14. CONVERTING PICTURES");
  ASSERT_NE(from, std::string::npos);
  // The chapter ends where the next one's number starts a line; if none follows, the count is huge
  // and substr takes the rest.
  const std::string chapter = doc.substr(from, doc.find("\n15. ", from) - from);
  for (const KindRow& r : KindTable()) {
    EXPECT_NE(page.find(r.extension), std::string::npos) << r.extension;
    EXPECT_NE(chapter.find(r.extension), std::string::npos) << r.extension;
  }
  // --to's list in the manual page: every kind written.
  const std::size_t to = page.find(".BI \\-\\-to ");
  ASSERT_NE(to, std::string::npos);
  const std::string toText = page.substr(to, page.find(".TP", to) - to);
  for (const std::string& ext : Extensions(true)) {
    // The extension must have a space on both sides, so one followed by a comma or a line break in
    // the page would not be found.
    EXPECT_NE(toText.find(" " + ext + " "), std::string::npos) << ext;
  }
  const std::set<std::string> options = HelpOptions();
  // Guards the loop below, which would pass without checking anything if the pattern in
  // HelpOptions stopped matching.
  EXPECT_GE(options.size(), 20u);
  for (const std::string& option : options) {
    std::string escaped;
    // The page's source writes each hyphen as "\-", so "--to" is searched for as "\-\-to".
    for (char c : option) escaped += c == '-' ? "\\-" : std::string(1, c);
    EXPECT_NE(page.find(escaped), std::string::npos) << option << " in the manual page";
    EXPECT_NE(chapter.find(option), std::string::npos) << option << " in MORVIN.DOC";
  }
}

TEST(Kinds, TheCompletionOffersEveryOptionAndKindButNotMorvinsOwnFilesAsOutputs) {
  Scratch dir;
  // The files are empty, since the offers are expected to follow from the names alone.
  for (const char* f : {"a.png", "B.BSV", "UNDO.BSV", "undo2.bsv", "DEFAULT.PAL", "c.gif"}) {
    Write(f, {});
  }
  const std::set<std::string> options = Completed(dir.path(), "morvin-convert --");
  // One direction only: the completion may offer more than the help lists, whereas the kinds below
  // must match exactly.
  for (const std::string& option : HelpOptions()) {
    EXPECT_TRUE(options.count(option)) << option;
  }
  EXPECT_EQ(Completed(dir.path(), "morvin-convert - - --to "), Extensions(true));
  EXPECT_EQ(Completed(dir.path(), "morvin-convert --from "), Extensions(false));
  // After a picture, BSVs and pictures are offered, but UNDO.BSV and undo2.bsv only once --force
  // is typed; after a BSV, only pictures. As a first argument or as the value of --palette a file
  // is an input, so Morvin's own files are offered there. "B.BSV.x" shows that the last extension
  // decides: it is not treated as a BSV.
  const struct {
    const char* line;
    std::set<std::string> offered;
  } cases[] = {
      {"morvin-convert a.png ", {"B.BSV", "a.png", "c.gif"}},
      {"morvin-convert --force a.png ", {"B.BSV", "UNDO.BSV", "a.png", "c.gif", "undo2.bsv"}},
      {"morvin-convert B.BSV ", {"a.png", "c.gif"}},
      {"morvin-convert c.gif --palette ", {"DEFAULT.PAL"}},
      {"morvin-convert B.BSV.x ", {"B.BSV", "a.png", "c.gif"}},
      {"morvin-convert ", {"B.BSV", "DEFAULT.PAL", "UNDO.BSV", "a.png", "c.gif", "undo2.bsv"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Completed(dir.path(), c.line), c.offered) << c.line;
}

}  // namespace

}  // namespace morvin
