// directives.h - ORG, END, DS, DB, DW and conditional assembly
#pragma once

#include <cstdint>

namespace trevanik {

struct RunContext;

struct DirectiveState {
  std::uint16_t endAddress = 0;  // operand of END, for the HEX end record
  bool recordBreak = false;      // ORG or DS on this line: end the data record
};

// Handlers, called by the dispatch like encoders.
void HandleOrg(RunContext& ctx);    // class 1, key 60 (others: S)
void HandleEnd(RunContext& ctx);    // class 4, keys 00 and 60
void HandleDs(RunContext& ctx);     // class 7, key 60
void HandleIf(RunContext& ctx);     // class 9, key 60
void HandleEndif(RunContext& ctx);  // class 10, key 00
void HandleElse(RunContext& ctx);   // class 32, key 00

// Item readers, run from ParsePosition before the dispatch.
void ReadDbItems(RunContext& ctx);
void ReadDwItems(RunContext& ctx);

}  // namespace trevanik
