// dialogue.cpp - banner, prompt, the typed file name and its option letters
#include "driver/dialogue.h"

#include <array>

#include "core/chars.h"
#include "driver/program_flow.h"

namespace trevanik {

// Settles which source a run assembles and where its output goes, and words the messages about it.
// FileDialogue collects one line, from the console or from RunSettings, cuts it at the first dot
// into a name and option letters, and tries to open the source. Both kinds of input pass through
// TakeTypedChar and so share its folding and length rules. The outcome is left in the
// DriverContext, which the functions that show messages and the later steps of the run read.
const std::string_view kBanner =
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
    " TREVANIK - VER 3.8\r\n"
    "Assembles source written in 8051 Assembly Language\r\n\n"
    "Files must be of the form <Filename.H51>\r\n\n"
    "Assembly options are encoded in the filename as follows:\r\n\n"
    "<Filename.uuu>\r\n"
    "               First  u = Drive (A-D) where source file resides\r\n"
    "                Second u = Destination drive (A-D) for .HEX file\r\n"
    "                          Z for no .HEX file generation\r\n"
    "               Third  u = Destination drive (A-P) for .PRN file\r\n"
    "                          Z for no .PRN file generation\r\n"
    "                          X to send listing to console\r\n"
    "                          Y to send listing to printer\r\n"
    "<Filename>\r\n"
    "               .uuu omitted,default drive will be used\r\n\n"
    "               Type Control-C to terminate Assembly\r\n\n"
    "ENTER [H51] FILENAME >> ";

namespace {

// At most 127 characters are kept, at indexes 0 to 126, so the CR has a place even in a full line.
constexpr std::size_t kTypedLineRoom = 128;  // characters, the CR included

struct TypedLine {
  std::array<std::uint8_t, kTypedLineRoom> chars{};
  std::size_t length = 0;  // characters before the CR
};

// Takes one typed character into the line; answers true once the line is
// complete. Characters beyond the room are ignored until CR.
bool TakeTypedChar(OsServices& os, TypedLine& line, std::uint8_t c, bool echo) {
  if (c == kBackspace) {
    // Blanks the character under the cursor and steps back again.
    if (echo) os.ConsoleText(" \b");
    if (line.length > 0) --line.length;
    return false;
  }
  const std::uint8_t folded = FoldUpper(c);
  if (folded == kCarriageReturn) {
    line.chars[line.length] = kCarriageReturn;
    return true;
  }
  // Leaves the last element for the CR; the scan in FileDialogue has no bound of its own and stops
  // at that CR.
  if (line.length < kTypedLineRoom - 1) line.chars[line.length++] = folded;
  return false;
}

// The typed line; false when Control-C was typed instead.
bool ReadTypedLine(OsServices& os, const RunSettings& settings, TypedLine& line) {
  if (settings.typedLine) {
    for (char c : *settings.typedLine) {
      const auto code = static_cast<std::uint8_t>(c);
      // A line feed or CR inside the given line ends it, and the rest is dropped.
      if (TakeTypedChar(os, line, code == kLineFeed ? kCarriageReturn : code, false)) return true;
    }
    TakeTypedChar(os, line, kCarriageReturn, false);
    return true;
  }
  for (;;) {
    const std::uint8_t c = os.ConsoleInEcho();
    // Tested on the raw code, before the character can enter the line.
    if (c == kControlC) return false;
    if (TakeTypedChar(os, line, c, true)) break;
  }
  os.ConsoleText("\r\n");
  return true;
}

// An option letter: Z (and for the listing X and Y) stay as they are, any
// other character names the drive of its low four bits.
std::uint8_t OptionLetter(std::uint8_t c, bool listing) {
  if (c == kNoFile || (listing && (c == kToConsole || c == kToPrinter))) return c;
  // 'A' (41H) and '1' (31H) both give 1, 'O' (4FH) gives 15, 'P' (50H) and '0' give 0, the current
  // directory.
  return static_cast<std::uint8_t>(c & 0x0F);
}

}  // namespace

DialogueEnd FileDialogue(DriverContext& ctx, const RunSettings& settings) {
  if (!settings.typedLine) ctx.os.ConsoleText(kBanner);
  TypedLine line;
  if (!ReadTypedLine(ctx.os, settings, line)) return DialogueEnd::kTerminatedByUser;

  FileHandle& source = ctx.source;
  source = FileHandle{};
  std::size_t p = 0;
  // The loop condition is tested first, so a name of exactly 8 characters passes when a dot or the
  // CR follows; a ninth character is refused before it could be written past the name.
  for (; line.chars[p] != '.' && line.chars[p] != kCarriageReturn; ++p) {
    if (p == kNameLength) {
      ctx.os.ConsoleText("BAD FILENAME FORMAT\r\n");
      ReportFatal(ctx, {}, "bad file name " + settings.typedLine.value_or("") + ": " + std::string(kNameTooLong));
      return DialogueEnd::kBadName;
    }
    source.name[p] = static_cast<char>(line.chars[p]);
  }
  source.type = {'H', '5', '1'};

  AssemblyOptions& options = ctx.options;
  options = AssemblyOptions{};
  if (line.chars[p] == '.') {
    std::array<std::uint8_t, 3> letters{0, 0, 0};  // missing letters: the current drive
    // Stops before the CR, whose low four bits would name drive 13. `PROG.AZ` has length 7 and its
    // dot at 4: A and Z are taken, the third letter stays 0, giving source drive 1, no HEX file
    // and the listing on the current drive.
    for (std::size_t i = 0; i < letters.size() && p + 1 + i < line.length; ++i) {
      letters[i] = line.chars[p + 1 + i];
    }
    options.sourceDrive = OptionLetter(letters[0], false);
    options.hexDestination = OptionLetter(letters[1], false);
    options.prnDestination = OptionLetter(letters[2], true);
  }
  // Placed after the letters so that the command line's choice overrides the third one.
  if (settings.listingDestination) options.prnDestination = *settings.listingDestination;

  source.drive = options.sourceDrive;
  source.record = 0;
  if (!ctx.os.FileOpen(source)) {
    ctx.os.ConsoleText("NO SOURCE FILE OF THAT NAME\r\n");
    std::string reason = "no source file name";
    // A blank first character means that no name was given, so there is none to show.
    if (source.name[0] != ' ') {
      reason = "no source file " + DisplayName(source);
      reason += source.drive < kDriveCount ? " in " + ctx.os.DriveDirectoryName(source.drive, FilePlace::kSource)
                                           : std::string(": Z names no drive");
    }
    ReportFatal(ctx, {}, reason);
    return DialogueEnd::kNoSource;
  }
  ctx.sourceName = ctx.os.HostFileName(source, FilePlace::kSource);
  return DialogueEnd::kSourceChosen;
}

void ShowAssembling(DriverContext& ctx) {
  ctx.os.ConsoleText("\r\nASSEMBLING PROGRAM ");
  for (char c : ctx.source.name) {
    if (c != ' ') ctx.os.ConsoleOut(c);
  }
  ctx.os.ConsoleText(".H51\r\n");
}

// Does nothing in interactive use, so callers write their console text separately.
void ReportFatal(DriverContext& ctx, std::string_view file, std::string_view message) {
  if (!ctx.batch) return;
  std::string text = "trevanik: ";
  if (!file.empty()) {
    text += file;
    text += ": ";
  }
  text += "error: ";
  text += message;
  text += '\n';
  ctx.os.DiagnosticText(text);
}

std::string DisplayName(const FileHandle& file) {
  std::string name(file.name.data(), file.name.size());
  // Trailing blanks are padding. For an all-blank name the search gives npos, which plus 1 is 0,
  // so the whole name goes.
  name.erase(name.find_last_not_of(' ') + 1);
  return name + '.' + std::string(file.type.data(), file.type.size());
}

FileHandle OutputName(const FileHandle& source, std::string_view type, std::uint8_t drive) {
  FileHandle output;
  output.name = source.name;
  // A longer `type` is cut to the handle's room; a shorter one leaves the handle's initial
  // characters in place.
  for (std::size_t i = 0; i < output.type.size() && i < type.size(); ++i) output.type[i] = type[i];
  output.drive = drive;
  output.record = 0;
  return output;
}

}  // namespace trevanik
