// zembra-render decode: decodes one JPEG exactly as the engine does, through
// TJPEGImage, and writes the BMP file that the decode built.
//
//   zembra-render decode FILE [--colors 16|256|true] [--dct int|fast|float]
//       [--dither none|fs|ordered] [--fast] [--gray] [--nosmooth] [--onepass]
//       [--progress-step N] --bmp OUT.bmp
//
// Prints "progress P" for every progress report. On failure the message goes
// to standard error, the exit code is 1 and no file is written.

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/args.h"
#include "common/output_file.h"
#include "render/commands.h"
#include "show/JpgImg.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

const std::map<std::string, TNumOfColors> kColors = {
    {"16", TNumOfColors::_16}, {"256", TNumOfColors::_256}, {"true", TNumOfColors::TrueColor}};
const std::map<std::string, TDCTMethod> kDct = {{"int", TDCTMethod::Integ},
                                                {"fast", TDCTMethod::FastInteg},
                                                {"float", TDCTMethod::FloatingPoint}};
const std::map<std::string, TDither> kDither = {
    {"none", TDither::None}, {"fs", TDither::FS}, {"ordered", TDither::Ordered}};

struct TDecodeArgs {
  std::string file;
  std::string bmp;
  std::optional<std::string> colors, dct, dither;
  bool flags[4] = {false, false, false, false};  // in TJPEGImage's option order
  std::optional<int> progressStep;
};

bool WriteFile(outfile::TOutputFile& out, const std::string& path, const uint8_t* bytes, size_t size) {
  std::string error;
  if (!out.Create(path, error)) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(out.Fd(), bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.Abandon();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int Decode(const TDecodeArgs& args) {
  TJPEGImage image(nullptr);
  // The control's property order: the three choices, then the booleans.
  // Each setter decodes, but there are no bytes yet.
  if (args.colors) image.SetNumOfColors(kColors.at(*args.colors));
  if (args.dct) image.SetDCTMethod(kDct.at(*args.dct));
  if (args.dither) image.SetDither(kDither.at(*args.dither));
  for (int i = 0; i < 4; ++i)
    if (args.flags[i]) image.SetOption(i, true);
  if (args.progressStep) image.SetProgressStep(static_cast<TJPEGImage::TDelta>(*args.progressStep));
  image.SetOnProgress([&image](TComponent*) { std::printf("progress %d\n", image.ProgressPercent()); });

  // The BMP file is written straight from the decoder's stream, once the
  // decode is complete, beside its target; it takes the target's name when
  // the decode has ended without a failure (one goes with the file).
  const std::string refused = outfile::CheckTarget(args.bmp, outfile::IdentifyInputs({args.file}));
  if (!refused.empty()) {
    std::fprintf(stderr, "zembra-render decode: %s\n", refused.c_str());
    return 1;
  }
  outfile::TOutputFile out;
  bool made = false, written = false;
  image.SetOnBitmapStream([&](const TMemoryStream& stream) {
    made = stream.Size() > 0;
    written = made && WriteFile(out, args.bmp, stream.Memory(), static_cast<size_t>(stream.Size()));
  });
  {
    TFileStream file(args.file, TFileMode::fmOpenRead);
    image.LoadFromStream(&file);
  }
  std::string error;
  if (written && !out.Commit(0666, error)) written = false;
  if (!made) {
    // An empty file decodes nothing: there is no picture to write.
    std::fprintf(stderr, "zembra-render decode: %s holds no data\n", args.file.c_str());
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "%s\n", FormatText(vcltext::kFCreateError, args.bmp).c_str());
    return 1;
  }
  return 0;
}

std::vector<std::string> KeysOf(const auto& table) {
  std::vector<std::string> keys;
  for (const auto& entry : table) keys.push_back(entry.first);
  return keys;
}

}  // namespace

int RunDecodeCommand(int argc, char** argv) {
  CLI::App app{"Decodes one JPEG exactly as the engine does and writes the BMP file it builds.",
               "zembra-render decode"};
  TDecodeArgs args;
  app.add_option("FILE", args.file, "JPEG file to decode")->required();
  app.add_option("--colors", args.colors, "colour reduction (NumOfColors)")
      ->check(CLI::IsMember(KeysOf(kColors)));
  app.add_option("--dct", args.dct, "inverse-DCT algorithm (DCTMethod)")
      ->check(CLI::IsMember(KeysOf(kDct)));
  app.add_option("--dither", args.dither, "dithering of the colour reduction (Dither)")
      ->check(CLI::IsMember(KeysOf(kDither)));
  app.add_flag("--fast", args.flags[TJPEGImage::kFastProcessing], "FastProcessing");
  app.add_flag("--gray", args.flags[TJPEGImage::kGrayScale], "GrayScale");
  app.add_flag("--nosmooth", args.flags[TJPEGImage::kNoSmooth], "NoSmooth");
  app.add_flag("--onepass", args.flags[TJPEGImage::kOnePass], "OnePass");
  std::optional<std::string> progressStep;
  app.add_option("--progress-step", progressStep,
                 "percentage step of the progress reports (ProgressStep); 0 reports nothing");
  app.add_option("--bmp", args.bmp, "BMP file to write")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (progressStep) {
    int64_t step = 0;
    if (!toolargs::ReadInteger(*progressStep, 0, 100, step)) {
      std::fprintf(stderr, "zembra-render decode: %s\n",
                   toolargs::RangeMessage("--progress-step", 0, 100).c_str());
      return 2;
    }
    args.progressStep = static_cast<int>(step);
  }
  try {
    return Decode(args);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
}
