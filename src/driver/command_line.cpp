// command_line.cpp - the command line: interactive use, batch use, --lsp, --help and --version
#include "driver/command_line.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chars.h"
#include "driver/dialogue.h"
#include "driver/program_flow.h"
#include "os/posix_os.h"

namespace trevanik {

namespace {

// Turns the argument vector into a RunSettings and a PosixOs::Places, hands both to RunAssembler
// and returns its exit status. RunArguments works in stages: it scans the arguments into an
// Arguments value, rejects wrong combinations, changes directory, and only then looks at the
// source path and the output directory, so that relative paths count from where the changes end.
// Help, version and the language server leave during the scan. Misused options end in UsageError,
// a bad name or directory in FatalError, and both answer kExitAborted.
constexpr std::string_view kSynopsis =
    "Usage: trevanik [-C DIR] [-o DIR] [--no-listing | --listing-to-stdout] FILE.h51\n"
    "       trevanik [-C DIR] [-o DIR] [--no-listing | --listing-to-stdout] NAME[.uuu]\n"
    "       trevanik [-C DIR] [-o DIR]\n"
    "       trevanik --lsp\n"
    "       trevanik --help | --version\n";

// Follows kSynopsis for --help; a usage error shows the synopsis alone. The option letters and
// exit statuses told here are put into effect by OptionLetter and the kExit constants, so a change
// there needs one here.
constexpr std::string_view kDescription =
    "\n"
    "Assembles the 8051 source NAME.H51 into the Intel HEX file NAME.HEX and\n"
    "the listing NAME.PRN. Without a name the program shows its banner and asks\n"
    "for the name (with its option letters). With a name it runs in batch\n"
    "use: no banner, and each faulty line is also reported on standard error as\n"
    "FILE:LINE:COLUMN: error: LETTER Message[: detail] (e.g. prog.h51:12:17:\n"
    "error: U Undefined symbol referenced: NOSUCH), as is every early end\n"
    "(trevanik: [FILE: ]error: ...).\n"
    "\n"
    "A name that ends in .h51 (any case) or holds a '/' is the source file\n"
    "itself (prog.h51, src/prog.h51, /abs/PROG.H51): the HEX file and the\n"
    "listing are written beside it (or into -o DIR); src/prog means\n"
    "src/prog.h51. Any other name is NAME or NAME.uuu.\n"
    "\n"
    "The option letters uuu:\n"
    "  first   the drive of the source file\n"
    "  second  the drive for NAME.HEX, or Z for no HEX file\n"
    "  third   the drive for NAME.PRN, or Z for no listing, X for the console,\n"
    "          Y for the printer\n"
    "Without .uuu everything is in the current directory.\n"
    "\n"
    "Drives: 0 or P is the current directory; A to O (or 1 to 9 for A to I)\n"
    "are its subdirectories named A to O, in upper or lower case.\n"
    "\n"
    "Options:\n"
    "  -C DIR             change to the directory DIR first\n"
    "  -o DIR, --output-dir DIR\n"
    "                     write NAME.HEX and NAME.PRN into DIR (their drives are\n"
    "                     its subdirectories)\n"
    "  --no-listing       no listing: the option letter Z for the listing\n"
    "  --listing-to-stdout\n"
    "                     the listing on standard output: the option letter X\n"
    "  --lsp              serve the Language Server Protocol on standard input and\n"
    "                     output, for editors (the log goes to standard error);\n"
    "                     no other argument\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "  --                 end of the options: the next argument is the name\n"
    "\n"
    "Environment:\n"
    "  SOURCE_DATE_EPOCH  seconds since 1970-01-01 00:00:00 UTC: when set, the\n"
    "                     summary shows this moment (in UTC), not the clock\n"
    "\n"
    "The printer is the file PRINTER.TXT in the current directory (appended to).\n"
    "Each output file is written beside its name and takes its place whole\n"
    "when the run ends well; a run that fails leaves the old ones as they were.\n"
    "\n"
    "Exit status:\n"
    "  0  no faulty lines\n"
    "  1  faulty lines\n"
    "  2  the run ended early: bad name, no source file, no END, Control-C or a\n"
    "     signal, output file not writable, a file not readable or changed\n"
    "     during the run, out of memory, missing directory, phase errors that\n"
    "     do not settle, a usage error, or the printer lost the listing\n"
    "  With --lsp: 0 when the server ended after shutdown, 1 when without.\n";

// What the scan found, before it is acted on. An unset optional means "not given", which differs
// from an empty string: an empty argument still sets `name` and so selects batch use.
struct Arguments {
  std::vector<std::string> directories;  // -C, in order
  std::optional<std::string> outputDirectory;
  std::optional<std::uint8_t> listing;   // --no-listing, --listing-to-stdout
  std::optional<std::string> name;
};

// Callers return this result at once, and do so before the first ChangeDirectory, so a usage error
// leaves the process where it was.
int UsageError(std::string_view reason) {
  PosixOs::WriteStandardError("trevanik: " + std::string(reason) + '\n');
  PosixOs::WriteStandardError(kSynopsis);
  PosixOs::WriteStandardError("Try 'trevanik --help' for more.\n");
  return kExitAborted;
}

// Same shape as a ReportFatal message without a file, so a tool that reads the one reads the
// other.
int FatalError(std::string_view text) {
  PosixOs::WriteStandardError("trevanik: error: " + std::string(text) + '\n');
  return kExitAborted;
}

// In upper case because EndsInSourceType compares it with folded characters; its length is also
// what SplitSourcePath cuts off.
constexpr std::string_view kSourceType = ".H51";

// Whether a file name ends in .h51, in any case.
bool EndsInSourceType(std::string_view name) {
  // Without this test the subtraction below would wrap for a short name and substr would throw.
  if (name.size() < kSourceType.size()) return false;
  const std::string_view type = name.substr(name.size() - kSourceType.size());
  for (std::size_t i = 0; i < kSourceType.size(); ++i) {
    if (FoldUpper(static_cast<std::uint8_t>(type[i])) != kSourceType[i]) return false;
  }
  return true;
}

// Whether a batch argument names the source file itself rather than NAME.uuu.
bool IsSourcePath(std::string_view argument) {
  // Without the test of the type, `prog.h51` would be taken as NAME.uuu with the letters H, 5 and
  // 1, that is drives 8, 5 and 1.
  return argument.find('/') != std::string_view::npos || EndsInSourceType(argument);
}

// A source named by its path: its directory, its file name, and the name the
// dialogue takes (the file name without .h51). Answers the reason when the
// file name cannot be a source's.
struct SourcePath {
  std::string directory;
  std::string fileName;
  std::string name;
};

// `src/prog.h51` gives "src", "prog.h51" and "prog". An empty answer means success; when a reason
// comes back, `split` is already partly filled and must not be used.
std::optional<std::string> SplitSourcePath(const std::string& path, SourcePath& split) {
  const std::size_t slash = path.rfind('/');
  // A slash at position 0 is the root itself; the general cut would leave the directory empty for
  // `/prog.h51`.
  split.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  split.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  split.name = split.fileName;
  if (EndsInSourceType(split.fileName)) split.name.resize(split.fileName.size() - kSourceType.size());
  // Reached by `src/` as well as by `src/.h51`, where nothing is left once the type is cut.
  if (split.name.empty()) return "no file name";
  // Tested before the dot, so `src/program.asm` with its 11 characters is called too long, not
  // wrongly typed.
  if (split.name.size() > kNameLength) return std::string(kNameTooLong);
  // The dialogue would read whatever follows a dot as option letters. If the type was cut off,
  // `name` is the shorter string: `a.b.h51` gets the first reason, `src/prog.asm` the second.
  if (split.name.find('.') != std::string::npos) {
    return split.name.size() < split.fileName.size() ? "a '.' in the name" : "a source file's name ends in .h51";
  }
  return std::nullopt;
}

// Whether a name holds a control character (codes below 20H, and 7FH).
bool HoldsControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, bytes from 80H up would be negative and pass for codes below 20H; the
    // cast prevents that.
    const auto code = static_cast<std::uint8_t>(c);
    return code < 0x20 || code == 0x7F;
  });
}

// A name as a message shows it: control characters as \n, \t, \r or \xHH.
std::string Shown(std::string_view name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : name) {
    const auto code = static_cast<std::uint8_t>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (code < 0x20 || code == 0x7F) {
      shown += "\\x";
      // High half first: code 1BH comes out as \x1B.
      shown += kDigits[code >> 4];
      shown += kDigits[code & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

// Arguments are taken from left to right and the first one that decides wins: `--help` before an
// unknown option shows the help, after it the error comes first.
int RunArguments(int argc, char** argv, LanguageServerEntry languageServer) {
  Arguments arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An empty argument has no first character to test and becomes the name. A lone "-" does enter
    // here and ends as an unknown option.
    if (!optionsEnded && !argument.empty() && argument[0] == '-') {
      if (argument == "--help") {
        PosixOs::WriteStandardOutput(kSynopsis);
        PosixOs::WriteStandardOutput(kDescription);
        return kExitClean;
      }
      if (argument == "--version") {
        PosixOs::WriteStandardOutput("trevanik " + std::string(kVersionNumber) + "\n");
        return kExitClean;
      }
      if (argument == "--lsp") {
        // argc counts the program name too, so 2 means that --lsp stands alone, with nothing
        // before or after it.
        if (argc != 2) return UsageError("--lsp takes no other argument");
        return languageServer();
      }
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "-C" || argument == "-o" || argument == "--output-dir") {
        // Moves `i` onto the value, so the scan does not read it as an option: `-C --lsp` names a
        // directory called --lsp.
        if (++i == argc) return UsageError(std::string(argument) + " needs a directory");
        if (argument == "-C") {
          arguments.directories.emplace_back(argv[i]);
        } else {
          arguments.outputDirectory = argv[i];
        }
      } else if (argument.substr(0, 2) == "-C") {
        // The bare `-C` was matched above, so at least one character follows here.
        arguments.directories.emplace_back(argument.substr(2));
      } else if (argument.substr(0, 2) == "-o") {
        arguments.outputDirectory = argument.substr(2);
      } else if (argument.substr(0, 13) == "--output-dir=") {
        // The value may be empty here, as it may after a separate -o; the check after the scan
        // catches both.
        arguments.outputDirectory = argument.substr(13);
      } else if (argument == "--no-listing" || argument == "--listing-to-stdout") {
        const std::uint8_t letter = argument == "--no-listing" ? kNoFile : kToConsole;
        // Repeating the same option is accepted; only two different letters contradict each other.
        if (arguments.listing && *arguments.listing != letter) {
          return UsageError("--no-listing and --listing-to-stdout together");
        }
        arguments.listing = letter;
      } else {
        return UsageError("unknown option " + std::string(argument));
      }
      continue;
    }
    if (arguments.name) return UsageError("more than one name: " + *arguments.name + " and " + std::string(argument));
    arguments.name = std::string(argument);
  }
  // Checked after the scan, since the name may follow the option.
  if (arguments.listing && !arguments.name) {
    return UsageError(std::string(*arguments.listing == kNoFile ? "--no-listing" : "--listing-to-stdout") +
                      " needs a source name");
  }
  if (arguments.outputDirectory && arguments.outputDirectory->empty()) return UsageError("-o needs a directory");
  // Must come before the name is used: the dialogue ends its line at a CR or LF, so a name of
  // `prog`, a line feed and `x` would assemble PROG.
  if (arguments.name && HoldsControlCharacter(*arguments.name)) {
    return FatalError("bad file name " + Shown(*arguments.name) + ": a control character in the name");
  }

  // Applied in the order given, so `-C a -C b` ends in a/b.
  for (const std::string& directory : arguments.directories) {
    if (!PosixOs::ChangeDirectory(directory)) return FatalError("cannot change to directory " + directory);
  }

  RunSettings settings;
  settings.typedLine = arguments.name;
  settings.listingDestination = arguments.listing;
  PosixOs::Places places;
  if (arguments.name && IsSourcePath(*arguments.name)) {
    SourcePath source;
    if (const std::optional<std::string> reason = SplitSourcePath(*arguments.name, source)) {
      return FatalError("bad file name " + *arguments.name + ": " + *reason);
    }
    // The dialogue gets the bare name without letters, so the drives stay 0 and `places` alone
    // carries the path.
    settings.typedLine = source.name;
    places.sourceDirectory = places.outputDirectory = source.directory;
    places.sourceName = source.fileName;
  }
  // Comes after the source path is split, so that -o replaces the source's directory for output
  // while the source is still read from its own.
  if (arguments.outputDirectory) {
    if (!PosixOs::IsDirectory(*arguments.outputDirectory)) {
      return FatalError("no output directory " + *arguments.outputDirectory);
    }
    places.outputDirectory = *arguments.outputDirectory;
  }
  // Tests the same optional that filled typedLine, so host and dialogue agree on whether this is
  // batch use.
  PosixOs os(arguments.name ? PosixOs::Mode::kBatch : PosixOs::Mode::kInteractive, places);
  return RunAssembler(os, settings);
}

}  // namespace

// Memory that runs out where the run does not catch it (a host whose files
// are discarded as it goes) ends the program as in a run.
int RunCommandLine(int argc, char** argv, LanguageServerEntry languageServer) {
  // Precedes the reading of arguments because even a usage error writes to a standard descriptor.
  PosixOs::OpenStandardDescriptors();
  try {
    return RunArguments(argc, argv, languageServer);
  } catch (const std::bad_alloc&) {
    return FatalError("out of memory");
  }
}

}  // namespace trevanik
