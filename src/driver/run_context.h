// run_context.h - everything one assembly owns, gathered and passed by reference
#pragma once

#include "codegen/directives.h"
#include "codegen/emission.h"
#include "driver/program_flow.h"
#include "os/os_services.h"
#include "output/hex_writer.h"
#include "output/listing_writer.h"
#include "output/output_record.h"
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
  Statement statement;
  Emission emission;
  DirectiveState directives;
  SymbolTable symbols;
  OutputRecord output;
  HexRecord hex;
  ListingState listing;
};

}  // namespace trevanik
