// assembly_context.h - everything one assembly owns, gathered for the pass engine
//
// Only the engine holds the whole context; every step below it takes the
// owners it reads and writes as parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/line_results.h"
#include "codegen/directives.h"
#include "codegen/emission.h"
#include "core/error_letter.h"
#include "os/os_services.h"
#include "output/hex_writer.h"
#include "output/listing_target.h"
#include "output/listing_writer.h"
#include "output/output_file.h"
#include "source/source_reader.h"
#include "statement/statement.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// The pass in hand and what the passes hand on to the next.
struct PassState {
  std::uint8_t passNumber = 0;
  int run = 1;                 // of pass 2
  bool silent = false;         // no output, no key looked at
  bool noEnd = false;          // a pass ran out of source before END: the rest are silent
  SymbolUses* uses = nullptr;  // where the names each line refers to are noted (the final pass, when kept)
  bool repeating = false;      // pass 3 lists the lines of pass 2 as recorded
  std::size_t linesRead = 0;   // by pass 1, and the object bytes it made
  std::size_t bytesMade = 0;
};

// Where the program's names are defined and referred to, by entry (the
// entries of the table never move).
struct SymbolSites {
  struct Sites {
    SymbolKind kind = SymbolKind::kLabel;
    std::optional<SourceSite> definition;
    std::vector<SourceSite> references;
  };
  std::unordered_map<const SymbolData*, Sites> byEntry;
  SymbolUses lineUses;  // of the line in hand, while references are kept

  void Reset() {
    byEntry.clear();
    lineUses.clear();
  }
};

// One run of the assembler. The symbol table lives for the whole run; the
// rest is reset per pass (StartPass) or per line (StartLine, ReadLine).
struct AssemblyContext {
  AssemblyContext(OsServices& host, const AssemblyJob& assemblyJob) : os(host), job(assemblyJob) {}

  OsServices& os;
  const AssemblyJob& job;
  PassState pass;
  SourceReader source;
  ErrorState errors;
  Statement statement;
  Emission emission;
  DirectiveState directives;
  SymbolTable symbols;
  OutputFile hexFile;                          // made by each run of pass 2
  OutputFile listingFile;                      // made by pass 3
  HexRecord hex;
  ListingState listing;
  std::optional<ListingTarget> listingTarget;  // pass 3, unless the listing is off
  LineResults results;                         // of the last run of pass 2, for pass 3
  SymbolSites sites;                           // when the job keeps the symbols
  std::optional<SystemClockValue> clock;       // read once, for every summary of the run
};

}  // namespace trevanik
