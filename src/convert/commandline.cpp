/*
 * Turns the program's arguments into an Options and composes the text of --help. The parser looks
 * each option up in one of two tables, one for options with a value and one for flags, whose
 * entries write straight into the result. Small helpers check the form and range of single values,
 * and rules about combinations are applied once every argument has been taken. Whatever is wrong
 * leaves as a UsageError, so a caller gets either a complete result or none. The help joins fixed
 * passages with lines generated from the table of file kinds, so the two must be appended in the
 * order their headings expect.
 */
#include "convert/commandline.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "convert/kinds.h"

namespace morvin {

namespace {

// The uses, with an example each, and the options; what names kinds comes from the table.
constexpr const char* HelpUsage =
    R"(morvin-convert: pictures to and from MORVIN's files (BSV, MRG, PAL)

Usage: morvin-convert [options] INPUT OUTPUT
       morvin-convert [options] --out DIR INPUT...
The kind of each file comes from its extension, in any case:
)";

// The line break right after the opening parenthesis belongs to the text: it makes the blank line
// that parts these examples from the paragraph before them.
constexpr const char* HelpPictures =
    R"(
Picture to BSV (at most 320x200), with a new palette written as SHIP.PAL:
  morvin-convert ship.png SHIP.BSV
  morvin-convert ship.png SHIP.BSV --colours 16     at most 16 colours
  morvin-convert ship.png SHIP.BSV --palette GAME.PAL --dither
                                     onto an existing palette, no PAL written
  morvin-convert logo.gif LOGO.BSV --transparent 5  transparent pixels: colour 5
  morvin-convert photo.jpg PIC.BSV --fit            scaled down to fit
  morvin-convert photo.png PIC.BSV --crop 0,0,320,200
  morvin-convert ship.png SHIP.BSV --basic          also SHIP.BAS to show it
Sprite sheets and masks:
  morvin-convert sheet.png SPRITES.BSV --tiles 16x16 --gap 1 --mask --basic
                                     every tile in one array, their masks in
                                     SPRITES.MSK, and SPRITES.BAS that PUTs them
  morvin-convert SPRITES.BSV sheet.png --tiles 16x16 --gap 1
                                     the tiles as a sheet again
BSV to a picture, in DEFAULT.PAL's colours (else the VGA default palette):
  morvin-convert SHIP.BSV ship.png --scale 3
  morvin-convert SHIP.BSV ship.gif                  GIF87a, which Load G reads
BSV or picture to MRG text:
  morvin-convert SHIP.BSV SHIP.MRG --at 100,50 --remove-black
A picture to a picture through a palette (what it will look like in MORVIN):
  morvin-convert ship.png SHIP.GIF                  warns over 32,000 bytes
  morvin-convert photo.jpg preview.png --palette GAME.PAL --dither --fit
)";

// Starts in the middle of a section: its first two examples belong under the "Palettes," heading
// that HelpText generates. It ends with the heading for HelpOptions, which must come next.
constexpr const char* HelpPrograms =
    R"(  morvin-convert SUNSET.PAL sunset.gpl
  morvin-convert sunset.gpl SUNSET.PAL
A BASIC program:
  morvin-convert SHIP.BSV SHIP.BAS --palette SHIP.PAL --at 10,20
  morvin-convert ship.png SHIP.BAS --data           no other file: DATA lines
Many files:
  morvin-convert --out sprites *.png                sprites/NAME.BSV and .PAL

Options (--opt VALUE or --opt=VALUE; each at most once):
)";

constexpr const char* HelpErrors =
    R"(Errors give one line naming the file, exit status 1 (2 for a wrong command
line); no output file is written unless every one is complete.
)";

// No line of the help is wider than this.
constexpr std::size_t HelpColumns = 80;

// `head`, then the words of `text` after it from column `indent` on, wrapped within the help's
// columns with each further line indented as far.
std::string Wrapped(const std::string& head, const std::string& text, std::size_t indent) {
  std::string out = head;
  // Pads the head to the indent, or adds a single space when the head already reaches it, so the
  // head is never cut. With an indent of 21, "  --dither" grows from 10 characters to 21. An empty
  // head with indent 0 adds nothing.
  out.resize(std::max(out.size() + (head.empty() ? 0 : 1), indent), ' ');
  std::size_t lineStart = 0;
  bool first = true;
  std::istringstream words(text);
  for (std::string word; words >> word; first = false) {
    // The 1 is the space that would go before the word. A word too long for a line is not split,
    // and the first word stays beside the head whatever its length.
    if (!first && out.size() - lineStart + 1 + word.size() > HelpColumns) {
      out += '\n';
      lineStart = out.size();
      out += std::string(indent, ' ');
    } else if (!first) {
      out += ' ';
    }
    out += word;
  }
  return out + '\n';
}

// The options, each with what it does; the kinds they name come from the table.
std::string HelpOptions() {
  const auto picturesWritten = ListOf(Kind::Picture, true, true);
  const auto placed = ListRows(
      [](const KindRow& r) { return r.written && (r.kind == Kind::Mrg || r.kind == Kind::Bas); },
      true);
  const std::pair<const char*, std::string> options[] = {
      {"--palette NAME", "the colours of an existing palette file"},
      {"--colours N", "a new palette of at most N colours (2..256; default 256)"},
      {"--dither", "error diffusion when matching colours"},
      {"--match RULE",
       "onto --palette: perceptual (default, weighted RGB distance) or max-channel (MORVIN's "
       "rule: the smallest largest difference of red, green or blue)"},
      {"--transparent N", "the colour of transparent pixels (default 0)"},
      {"--crop X,Y,W,H", "the part of the picture to take"},
      {"--fit", "scale a larger picture down to 320x200"},
      {"--scale N", "each pixel N x N in a " + picturesWritten + " output (1..16)"},
      {"--remove-black", "leave colour 0 out of MRG text"},
      {"--at X,Y", "screen position of the box (" + placed + ")"},
      {"--basic", "with a BSV: write NAME.BAS beside it"},
      {"--data", "in a BAS program: the picture and palette as DATA lines"},
      {"--tiles WxH[,N]",
       "a sprite sheet cut into WxH tiles (the first N); with a BSV input, its blocks laid out "
       "in rows of the screen"},
      {"--gap G", "G pixels between the tiles of the sheet"},
      {"--mask", "with a BSV: NAME.MSK, the masks for PUT with AND"},
      {"--out DIR",
       "the outputs of every input in DIR, named after it (--to KIND, else BSV for a picture "
       "and PNG for a BSV)"},
      {"--from KIND", "the kind of standard input"},
      {"--to KIND", "the kind of the output (standard output, --out)"},
      {"--force",
       "allow an output named as one of MORVIN's own files (DEFAULT.PAL, TOOLS.ICO, the work "
       "files)"},
  };
  std::string text;
  // The longest heads here take 17 characters, so descriptions starting at column 21 all line up.
  for (const auto& [option, what] : options) text += Wrapped("  " + std::string(option), what, 21);
  return text + "  --help, --version\n";
}

// The whole text has to be the number. from_chars skips no blanks and takes no plus sign, so
// "16px", " 16", "+16" and an empty text are refused, and a number too large for an int is
// reported through ec.
int Number(const std::string& option, const std::string& text, int low, int high) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
    throw UsageError{option + " takes a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\""};
  }
  return v;
}

// N numbers separated by `separator`.
template <std::size_t N>
std::array<int, N> Numbers(const std::string& option, const std::string& text, char separator,
                           int low, int high, const char* form) {
  std::array<int, N> out{};
  std::size_t from = 0;
  for (std::size_t k = 0; k < N; ++k) {
    const std::size_t end = text.find(separator, from);
    // A separator must follow each number except the last. For four numbers, "0,0,320" fails at
    // the third, which has no comma after it, and "0,0,320,200,5" fails at the fourth, which still
    // has one.
    if ((k + 1 < N) != (end != std::string::npos)) {
      throw UsageError{option + " takes " + form + ", not \"" + text + "\""};
    }
    // For the last number `end` is npos; substr then takes the rest of the text, and the wrapped
    // `from` below is not used again.
    out[k] = Number(option, text.substr(from, end - from), low, high);
    from = end + 1;
  }
  return out;
}

// "16x8,40" gives width 16, height 8 and count 40. Without a comma the whole text is the size and
// the count stays empty, which is different from any number given.
TileSize Tiles(const std::string& option, const std::string& text) {
  TileSize t;
  const std::size_t comma = text.find(',');
  const auto size = Numbers<2>(option, text.substr(0, comma), 'x', 1, 320, "WxH[,N]");
  t.width = size[0];
  t.height = size[1];
  // Numbers applies one range to both sides, so 16x250 passes it and the lower limit for the
  // height has to be checked here.
  if (t.height > 200) throw UsageError{option + ": a tile is at most 320x200, not " + text};
  if (comma != std::string::npos) t.count = Number(option, text.substr(comma + 1), 1, 32767);
  return t;
}

// The comparison is exact, case included. The list for the message grows while choices are ruled
// out, so it is complete just when none matched.
std::string OneOf(const std::string& option, const std::string& text,
                  std::initializer_list<const char*> choices) {
  std::string list;
  for (const char* c : choices) {
    if (text == c) return text;
    list += (list.empty() ? "" : " or ") + std::string(c);
  }
  throw UsageError{option + " takes " + list + ", not \"" + text + "\""};
}

}  // namespace

std::string HelpText() {
  std::string text = HelpUsage;
  for (const KindRow& r : KindTable()) {
    std::string line = "  " + std::string(r.extension);
    // Fills the first nine columns; an extension of more than seven characters would be cut.
    line.resize(9, ' ');
    // The three texts have the same width, which keeps the labels after them in one column.
    line += r.read && r.written ? "read, written  "
            : r.read            ? "read only      "
                                : "written only   ";
    text += line + r.label + "\n";
  }
  // Kinds that can be read but not told from their content are the ones for which standard input
  // needs --from.
  const std::string unsniffed =
      ListRows([](const KindRow& r) { return r.read && !r.sniffed; }, false, "and");
  text += Wrapped("",
                  "\"-\" is standard input or output: an input's kind is found from its content "
                  "(--from KIND for " +
                      unsniffed + "), an output's kind is given with --to KIND.",
                  0);
  text += HelpPictures;
  text += Wrapped("Palettes,", "written as " + ListOf(Kind::Palette, true, false) + ":", 2);
  return text + HelpPrograms + HelpOptions() + HelpErrors;
}

Options ParseCommandLine(std::span<const std::string> args) {
  // The setters and flag pointers below refer into this object, so it has to stay in place while
  // the arguments are read.
  Options o;
  using Setter = std::function<void(const std::string& name, const std::string& value)>;
  // The options that take a value.
  const std::map<std::string, Setter> valued = {
      {"--palette", [&](auto&, auto& v) { o.palette = v; }},
      {"--colours", [&](auto& n, auto& v) { o.colours = Number(n, v, 2, 256); }},
      {"--match",
       [&](auto& n, auto& v) {
         o.match = OneOf(n, v, {"perceptual", "max-channel"});
       }},
      {"--transparent", [&](auto& n, auto& v) { o.transparent = Number(n, v, 0, 255); }},
      {"--crop", [&](auto& n, auto& v) { o.crop = Numbers<4>(n, v, ',', 0, 65535, "X,Y,W,H"); }},
      {"--scale", [&](auto& n, auto& v) { o.scale = Number(n, v, 1, 16); }},
      {"--at", [&](auto& n, auto& v) { o.at = Numbers<2>(n, v, ',', 0, 319, "X,Y"); }},
      {"--tiles", [&](auto& n, auto& v) { o.tiles = Tiles(n, v); }},
      {"--gap", [&](auto& n, auto& v) { o.gap = Number(n, v, 0, 319); }},
      {"--out", [&](auto&, auto& v) { o.outDir = v; }},
      {"--from", [&](auto&, auto& v) { o.from = v; }},
      {"--to", [&](auto&, auto& v) { o.to = v; }},
  };
  const std::map<std::string, bool*> flags = {
      {"--dither", &o.dither}, {"--fit", &o.fit},   {"--remove-black", &o.removeBlack},
      {"--basic", &o.basic},   {"--data", &o.data}, {"--mask", &o.mask},
      {"--force", &o.force},   {"--help", &o.help}, {"--version", &o.version},
  };
  bool filesOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as files, and after "--" so does everything, even a
    // name that begins with a dash.
    if (filesOnly || a == "-" || a.empty() || a[0] != '-') {
      o.files.push_back(a);
      continue;
    }
    if (a == "--") {
      filesOnly = true;
      continue;
    }
    std::string name = a == "-h" ? "--help" : a;
    std::optional<std::string> value;
    // Splits at the first "=", so "--palette=a=b.pal" has the value "a=b.pal". "--palette=" has an
    // empty value, not a missing one, and does not take the next argument.
    if (const std::size_t eq = name.find('=');
        name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // Done after the split, so "--colors=16" works, and before the check for repeats, so the two
    // spellings count as one option.
    if (name == "--colors") name = "--colours";
    // The same insert records the option in `given` and tells whether it was there already.
    if (!o.given.insert(name).second && (valued.count(name) || flags.count(name))) {
      throw UsageError{name + " is given twice"};
    }
    if (const auto v = valued.find(name); v != valued.end()) {
      if (!value) {
        if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
        // The next argument is taken as it stands, even with a leading dash. Advancing i keeps the
        // loop from reading it again as a file or an option.
        value = args[++i];
      }
      v->second(name, *value);
    } else if (const auto f = flags.find(name); f != flags.end()) {
      if (value) throw UsageError{name + " takes no value"};
      *f->second = true;
    } else {
      throw UsageError{"unknown option " + a};
    }
  }
  // Returns before the checks on files and combinations, so --help works alone. Errors met in the
  // loop above still count.
  if (o.help || o.version) return o;
  if (o.outDir) {
    if (o.files.empty()) throw UsageError{"--out needs at least one input file"};
  } else if (o.files.size() != 2) {
    throw UsageError{"give one input and one output file, or --out DIR and the inputs"};
  }
  // These checks wait until all arguments are read, so the order of the options makes no
  // difference. Optional values are tested for being given, not for being nonzero: "--gap 0"
  // without --tiles is refused, and so is "--transparent 0" with --mask.
  if (o.palette && o.colours) throw UsageError{"--palette and --colours exclude each other"};
  if (o.crop && o.fit) throw UsageError{"--crop and --fit exclude each other"};
  if (o.gap && !o.tiles) throw UsageError{"--gap goes with --tiles (the space between tiles)"};
  if (o.match && !o.palette)
    throw UsageError{"--match goes with --palette (it is how pixels take its colours)"};
  if (o.tiles && o.fit) throw UsageError{"--fit does not go with --tiles: a sheet is cut as it is"};
  if (o.mask && o.transparent) {
    throw UsageError{
        "--transparent does not go with --mask: a masked sprite is 0 where transparent"};
  }
  return o;
}

}  // namespace morvin
