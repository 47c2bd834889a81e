#include "print_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "base/host_error.h"
#include "document/document_pages.h"
#include "document/page_list.h"
#include "document/test_page.h"
#include "image/colour_managed_rows.h"
#include "image/file_bytes.h"
#include "image/image_reader.h"
#include "image/image_sequence.h"
#include "image/oriented_rows.h"
#include "input_files.h"
#include "inspect/inspection_report.h"
#include "messages.h"
#include "output_file.h"
#include "print/image_placement.h"
#include "print/sheet_size_names.h"
#include "progress_bar.h"
#include "system_paper.h"
#include "temporary_files.h"

namespace inkband::tool {

namespace {

// An option's check: the parser's own message when it refuses the text.
template <typename Parse>
std::function<std::string(const std::string&)> AcceptedBy(Parse parse) {
  return [parse](const std::string& text) {
    try {
      parse(text);
      return std::string();
    } catch (const host::HostError& e) {
      return std::string(e.what());
    }
  };
}

}  // namespace

void AddPrintCommand(CLI::App& app, PrintOptions& o) {
  o.paper = SystemPaper();
  CLI::App* print =
      app.add_subcommand("print",
                         "Print PDF and PostScript documents and images to a printer command "
                         "stream, one page per document page or image");
  print->footer(
      "Documents (PDF, PostScript) are rendered by Ghostscript page by page on the paper, at "
      "their own size, and print to scale; a landscape page is turned anticlockwise onto a "
      "portrait sheet. An image the size of the sheet at the job's resolution (as Ghostscript "
      "renders a page) is the sheet: it prints to scale with the margins cut away. "
      "The printer prints at the job's resolution: 600 dpi, or 300 dpi with "
      "--band-resolution 300. By default one image pixel is one printer dot. A JPEG's EXIF "
      "orientation (all eight values) is applied as image viewers do. Colours are converted "
      "to sRGB from the image's ICC profile (PNG iCCP, JPEG APP2) or PNG gAMA/cHRM chunks; an "
      "untagged image is sRGB unless --input-profile is given, and an unusable profile is "
      "ignored with a warning. Paper sizes: " +
      host::SheetSizeLabels() +
      ", or WxHmm / WxHin; the printable area leaves a quarter inch "
      "on every side.");
  print->add_option("files", o.images,
                    "PDF or PostScript documents, and PNG, JPEG or PNM/PAM images, one page each "
                    "(a PNM stream may hold several)");
  print->add_option("-o,--output", o.output, "Output stream file, - for standard output")
      ->required();
  print->add_flag("--test-page", o.testPage,
                  "Print the printable-area test page first: a frame along the printable "
                  "area's edges, rulers in millimetres and inches measured from the sheet's "
                  "edges, the sheet's size and margins in words (rendered by Ghostscript)");
  print->callback([&o] {
    if (o.images.empty() && !o.testPage) throw CLI::RequiredError("files");
    if (std::count(o.images.begin(), o.images.end(), "-") > 1) {
      throw CLI::ValidationError("images",
                                 "- (standard input) is given more than once; it can be read once");
    }
  });
  print
      ->add_option("--paper", o.paper,
                   "Paper size: " + host::SheetSizeLabels() +
                       ", or a custom WxHmm or WxHin (default: the system's paper, from "
                       "PAPERSIZE or /etc/papersize, else A4); an image larger than its "
                       "printable area is refused unless --fit or --crop is given")
      ->check(AcceptedBy([](const std::string& text) { host::ParseSheetSize(text); }))
      ->capture_default_str();
  CLI::Option* natural = print->add_flag(
      "--natural-size", o.naturalSize,
      "Print the image at the pixel density it records (PNG pHYs, JPEG JFIF or EXIF), scaled to "
      "the printer's dots");
  CLI::Option* imageDpi =
      print
          ->add_option("--image-dpi", o.imageDpi,
                       "Print the image at N pixels per inch, scaled to the printer's dots")
          ->check(CLI::Validator(
              [](const std::string& text) {
                // A range check passes nan, which compares false both ways.
                const double value = std::strtod(text.c_str(), nullptr);
                return std::isnan(value) ? "Value " + text + " is not a number" : std::string();
              },
              "", "not nan"))
          ->check(CLI::Range(1.0, 9600.0));
  CLI::Option* fit = print->add_flag(
      "--fit", o.fit, "Scale the image to fill the printable area, keeping its aspect ratio");
  print->add_option("--input-profile", o.inputProfile,
                    "ICC profile of images that carry none (an image's own profile, sRGB or "
                    "gamma chunk comes first)");
  print->add_flag("--crop", o.crop,
                  "Print only the part of a larger image that fits the printable area, from "
                  "its top left corner");
  natural->excludes(imageDpi)->excludes(fit);
  imageDpi->excludes(fit);
  // --dpi used to change only the width limit; no new option means exactly
  // that, so it is refused with what to use instead.
  print
      ->add_option_function<std::string>(
          "--dpi",
          [](const std::string&) {
            throw CLI::ValidationError(
                "--dpi",
                "no longer taken: the printer prints at the job's resolution; use "
                "--image-dpi N for an image of N pixels per inch, --natural-size for "
                "the density the image records, or --fit");
          })
      ->group("");
  print
      ->add_option("--pages", o.pages,
                   "The pages of each document to print: pages and ranges such as 1-3,7 or 2-")
      ->check(AcceptedBy([](const std::string& text) { host::CanonicalPageList(text); }));
  print->add_flag("-q,--quiet", o.quiet, "No progress bar and no summary");
  print
      ->add_option("--threads", o.threads,
                   "Halftoning threads (default: one per core, at most one per inked plane)")
      ->check(CLI::Range(1, host::kMaxHalftoneThreads));
  print->add_flag("--force", o.force,
                  "Write the stream even to a terminal (refused otherwise: it is binary)");
  AddJobOptions(*print, o.job);
}

namespace {

// An ICC profile file, read no further than a profile may be long.
std::vector<uint8_t> ReadProfileFile(const std::string& path) {
  host::InputBytes in(path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t n;
       bytes.size() <= host::kMaxProfileBytes && (n = in.Read(chunk, sizeof chunk)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  in.CheckRead();
  if (bytes.size() > host::kMaxProfileBytes) {
    throw host::HostError(path + ": larger than the " +
                          host::MegabytesText(host::kMaxProfileBytes) +
                          " a colour profile may take");
  }
  return bytes;
}

// The test page's PostScript in a temporary file, removed with its owner.
class TestPageFile {
 public:
  TestPageFile() = default;
  TestPageFile(const TestPageFile&) = delete;
  TestPageFile& operator=(const TestPageFile&) = delete;
  ~TestPageFile() {
    if (!path_.empty()) RemoveTemporaryFile(path_);
  }

  const std::string& Write(const host::SheetSize& sheet) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string directory = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    const int fd = CreateTemporaryFile(directory, &path_);
    if (fd < 0) {
      throw host::HostError(directory + ": cannot write the test page (" + std::strerror(errno) +
                            ")");
    }
    const std::string text = host::TestPagePostScript(sheet);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = errno;
        ::close(fd);
        throw host::HostError(path_ + ": cannot write the test page (" + std::strerror(error) +
                              ")");
      }
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path_;
  }

 private:
  std::string path_;
};

}  // namespace

void RunPrint(const PrintOptions& o) {
  const host::JobSettings settings = BuildSettings(o.job);
  const host::JobLayout layout = host::DescribeJob(settings);
  const host::SheetSize sheet = host::ParseSheetSize(o.paper);
  std::vector<uint8_t> inputProfile;
  if (!o.inputProfile.empty()) {
    inputProfile = ReadProfileFile(o.inputProfile);
    host::CheckProfile(inputProfile, o.inputProfile);
  }
  const host::PrintableArea area =
      host::PrintableAreaOfSheet(sheet, layout.dpi, layout.dpi, layout.bitsPerPixel);
  CheckInputFiles(o.images, o.output);
  const int sheetWidth = host::HundredthsMmToPixels(sheet.widthHundredthsMm, layout.dpi);
  const int sheetHeight = host::HundredthsMmToPixels(sheet.lengthHundredthsMm, layout.dpi);
  const std::string pageList = o.pages.empty() ? "" : host::CanonicalPageList(o.pages);
  OutputFile out(o.output, o.force);
  ProgressBar progress(!o.quiet);
  size_t printed = 0;
  {
    host::PipelineOptions pipeline;
    pipeline.fillSeventh = o.job.fillSeventh;
    pipeline.threads = o.threads;
    host::PrintJob job(settings, out, pipeline);
    if (o.threads > job.threads()) {
      // A plane's rows go in order, so no more threads than inked planes help.
      std::fprintf(stderr,
                   "inkband: note: --threads %d: this job halftones %d inked planes, so it runs "
                   "on %d threads\n",
                   o.threads, job.threads(), job.threads());
    }
    // The test page is a PostScript document of the sheet's size, in a
    // temporary file for Ghostscript.
    std::vector<std::string> inputs = o.images;
    TestPageFile testPage;
    if (o.testPage) inputs.insert(inputs.begin(), testPage.Write(sheet));
    const int pages = static_cast<int>(inputs.size());
    for (int page = 0; page < pages; ++page) {
      const std::string& name = inputs[static_cast<size_t>(page)];
      // Rows go from the file to the library one at a time, through the
      // scaler and the crop when they apply; a PNM stream may hold several
      // images, each a page. The size is checked against the paper before
      // the first row is read, which for an interlaced or progressive file
      // decodes it whole.
      // A document's pages come from Ghostscript, rendered on the sheet.
      std::unique_ptr<host::ImageSequence> images;
      std::unique_ptr<host::DocumentPages> document;
      if (host::IsDocumentFile(name)) {
        document = std::make_unique<host::DocumentPages>(name, sheetWidth, sheetHeight, layout.dpi,
                                                         o.job.grey, pageList);
      } else {
        images = std::make_unique<host::ImageSequence>(name);
      }
      auto next = [&] { return document ? document->Next() : images->Next(); };
      for (host::ImageRows* file; (file = next()) != nullptr; ++printed) {
        // Colours to sRGB first, then turned as the file says it is shown.
        std::vector<std::string> warnings = file->warnings();
        std::unique_ptr<host::ImageRows> managed, oriented, turned;
        host::ImageRows& srgb = host::ToSrgb(*file, name, inputProfile, managed, warnings);
        host::ImageRows& shown = host::Orient(srgb, srgb.orientation(), oriented);
        for (const std::string& warning : warnings) {
          SayWarning(warning);
        }
        host::PlacementRequest request;
        request.name = name;
        request.width = shown.width();
        request.height = shown.height();
        request.densityX = shown.densityX();
        request.densityY = shown.densityY();
        request.scale = o.fit            ? host::ImageScale::kFit
                        : o.naturalSize  ? host::ImageScale::kNatural
                        : o.imageDpi > 0 ? host::ImageScale::kGiven
                                         : host::ImageScale::kOneDotPerPixel;
        request.givenDensity = o.imageDpi;
        request.crop = o.crop;
        request.printerDpi = layout.dpi;
        request.area = area;
        request.sheetWidth = sheetWidth;
        request.sheetHeight = sheetHeight;
        request.paper = host::DescribeSheet(sheet);
        const host::Placement placement = host::PlaceImage(request);
        host::ImageRows* rows = &shown;
        if (placement.turned) {
          // A landscape sheet, turned anticlockwise onto the portrait one.
          constexpr int kTurnedAnticlockwise = 8;
          rows = &host::Orient(shown, kTurnedAnticlockwise, turned);
        }
        std::unique_ptr<host::ImageRows> scaled, cropped;
        if (placement.scaled()) {
          scaled = std::make_unique<host::ScaledRows>(*rows, placement.scaledWidth,
                                                      placement.scaledHeight);
          rows = scaled.get();
        }
        if (placement.width < rows->width() || placement.height < rows->height()) {
          cropped = std::make_unique<host::CroppedRows>(*rows, placement.width, placement.height,
                                                        placement.left, placement.top);
          rows = cropped.get();
        }
        const std::string label = "page " + std::to_string(printed + 1) + " (file " +
                                  std::to_string(page + 1) + "/" + std::to_string(pages) + ")";
        const double height = rows->height();
        const size_t before = file->warnings().size();
        job.PrintPage(*rows,
                      [&](int done) { progress.Update((page + done / height) / pages, label); });
        // What reading the rows found (data after the last row, say).
        for (size_t i = before; i < file->warnings().size(); ++i) {
          SayWarning(file->warnings()[i]);
        }
      }
    }
    job.Finish();
  }
  out.Commit();
  progress.Done();
  if (!o.quiet) {
    const std::string summary =
        "printed " + host::Counted(static_cast<int64_t>(printed), "page") + " to " +
        (out.toStdout() ? "standard output" : out.path()) + " for " + host::DescribeSheet(sheet) +
        " at " + std::to_string(layout.dpi) + " dpi: " + host::Counted(layout.planeCount, "plane") +
        " " + layout.Inks() + ", " + host::Counted(layout.bitsPerPixel, "bit") + " per pixel, " +
        std::to_string(layout.bandHeight) + "-line bands, mode " +
        std::to_string(layout.sequenceMode) + ", " +
        host::Counted(static_cast<int64_t>(out.written()), "byte");
    Say(summary);
  }
}

}  // namespace inkband::tool
