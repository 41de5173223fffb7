#include "convert/convert.h"

#include <algorithm>
#include <filesystem>

#include "convert/run.h"
#include "formats/bsv.h"
#include "formats/errors.h"

namespace morvin {

namespace fs = std::filesystem;

// A box of w x h at (x, y) must lie on the screen.
void OnScreen(const std::string& name, int w, int h, int x, int y) {
  if (x + w > ScreenWidth || y + h > ScreenHeight) {
    throw FileError{name, "the " + SizeText(w, h) + " box at " + std::to_string(x) + "," +
                              std::to_string(y) + " reaches off the 320x200 screen"};
  }
}

void Conversion::Convert(const std::string& inName, const std::string& out) {
  const std::string outExt = ExtensionOf(out, o_.to);
  const std::optional<Kind> to = KindOfExtension(outExt);
  if (out == "-" && !o_.to) throw UsageError{"standard output (-) needs --to KIND"};
  if (!to) throw UsageError{"the kind of " + out + " is unknown by its extension"};
  // Refused before anything is read; standard input's kind is known once it is.
  const bool kindKnown = inName != "-" || o_.from;
  std::optional<Kind> from = KindOfExtension(ExtensionOf(inName, o_.from));
  if (kindKnown && !from)
    throw UsageError{"the kind of " + inName + " is unknown by its extension"};
  if (kindKnown) RefuseCommand(*from, *to, inName, out);
  const Input in = Load(inName, from == Kind::Bsv ? BsvHeaderBytes + BsvMaxData : MaxInputBytes);
  if (!kindKnown) {
    from = KindOfExtension(in.ext);
    RefuseCommand(*from, *to, inName, out);
  }

  if (*from == Kind::Palette && *to == Kind::Palette) {
    ConvertPalette(in, out, outExt);
  } else if (*from == Kind::Picture && (*to == Kind::Bsv || *to == Kind::Bas)) {
    PictureToBlocks(in, out, *to);
  } else if (*from == Kind::Bsv && *to == Kind::Picture) {
    IndexedPicture pic = BsvPicture(in);
    pic.palette = DisplayPalette();
    // The colour a sheet was made transparent with, clear again.
    pic.transparent = o_.transparent;
    if (pic.transparent && outExt == ".gif") {
      Warn(out + " is GIF89a, for its transparent colour: MORVIN's Load G reads GIF87a only");
    }
    WritePicture(pic, out, outExt);
  } else if (*from == Kind::Picture && *to == Kind::Picture) {
    WritePicture(Mapped(Framed(LoadPicture(in), in.name, true), in.name), out, outExt);
  } else if ((*from == Kind::Bsv || *from == Kind::Picture) && *to == Kind::Mrg) {
    WriteMrg(in, *from, out);
  } else if (*from == Kind::Bsv && *to == Kind::Bas) {
    BsvToBasic(in, out);
  }
}

namespace {

// The output of an input with --out: its name with the extension of --to, else .BSV for a
// picture and .png for a BSV.
std::string OutputIn(const Options& o, const std::string& in) {
  if (in == "-") throw UsageError{"standard input (-) goes with a named output, not --out"};
  std::string ext;
  if (o.to) {
    const std::string kind = LowerCase(*o.to);
    // MORVIN's own kinds take DOS names, in upper case.
    const KindRow* row = RowOf("." + kind);
    const bool own = row && row->kind != Kind::Picture &&
                     (row->kind != Kind::Palette || row->palette == PaletteKind::Morvin);
    ext = own ? "." + UpperCase(kind) : "." + kind;
  } else {
    const std::optional<Kind> k = KindOfExtension(LowerCase(fs::path(in).extension().string()));
    if (k == Kind::Picture) {
      ext = ".BSV";
    } else if (k == Kind::Bsv) {
      ext = ".png";
    } else {
      throw UsageError{"--out needs --to KIND for " + in};
    }
  }
  return (fs::path(*o.outDir) / fs::path(in).stem()).string() + ext;
}

}  // namespace

int RunConvert(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  auto usage = [&](const std::string& reason) {
    err << ConvertProgram << ": " << reason << "\nTry '" << ConvertProgram << " --help'.\n";
    return 2;
  };
  Options o;
  try {
    o = ParseCommandLine(args);
  } catch (const UsageError& e) {
    return usage(e.reason);
  }
  if (o.help) {
    out << HelpText();
    return 0;
  }
  if (o.version) {
    out << ConvertProgram << " " << MORVIN_VERSION << "\n";
    return 0;
  }
  std::string current;  // the output being made
  try {
    Conversion run(o, in, out, err);
    // Every output is checked against every input, --palette too, before anything is read.
    std::vector<std::string> converted, outputs;
    if (o.outDir) {
      converted = o.files;
      for (const std::string& file : o.files) outputs.push_back(OutputIn(o, file));
    } else {
      converted = {o.files[0]};
      outputs = {o.files[1]};
    }
    std::vector<std::string> inputs = converted;
    if (o.palette) inputs.push_back(*o.palette);
    run.Plan(inputs, outputs);
    // What fails while an output is made is that output's failure.
    try {
      for (std::size_t i = 0; i < converted.size(); ++i) {
        current = outputs[i];
        run.Convert(converted[i], current);
      }
      run.Commit();
    } catch (const ConvertError& e) {
      throw FileError{current, e.what()};
    } catch (const NumberedError&) {
      throw FileError{current, "cannot hold this picture"};
    } catch (const std::bad_alloc&) {
      throw FileError{current, "out of memory"};
    }
    return 0;
  } catch (const UsageError& e) {
    return usage(e.reason);
  } catch (const FileError& e) {
    err << ConvertProgram << ": " << e.file << ": " << e.reason << "\n";
    return 1;
  }
}

}  // namespace morvin
