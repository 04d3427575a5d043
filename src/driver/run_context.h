// run_context.h - everything one assembly owns, gathered for the driver
//
// Only the driver holds the whole context; every step below it takes the
// owners it reads and writes as parameters.
#pragma once

#include <optional>

#include "codegen/directives.h"
#include "codegen/emission.h"
#include "core/error_letter.h"
#include "driver/line_results.h"
#include "driver/program_flow.h"
#include "os/os_services.h"
#include "output/hex_writer.h"
#include "output/listing_target.h"
#include "output/listing_writer.h"
#include "output/output_file.h"
#include "source/source_reader.h"
#include "statement/statement.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// One run of the assembler. The symbol table lives for the whole run; the
// rest is reset per pass (StartPass) or per line (StartLine, ReadLine).
struct RunContext {
  explicit RunContext(OsServices& host) : os(host) {}

  OsServices& os;
  DriverState driver;
  SourceReader source;
  ErrorState errors;
  Statement statement;
  Emission emission;
  DirectiveState directives;
  SymbolTable symbols;
  OutputFile hexFile;                          // made by pass 2, put in place when the run ends
  OutputFile listingFile;                      // made by pass 3, likewise
  HexRecord hex;
  ListingState listing;
  std::optional<ListingTarget> listingTarget;  // pass 3, unless the listing is off
  LineResults results;                         // of the last run of pass 2, for pass 3
};

}  // namespace trevanik
