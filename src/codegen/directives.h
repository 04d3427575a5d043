// directives.h - ORG, END, DS, DB, DW and conditional assembly
#pragma once

#include <cstdint>

#include "codegen/emission.h"
#include "codegen/encoding.h"
#include "expression/expression.h"
#include "source/line_buffer.h"
#include "statement/statement.h"

namespace trevanik {

struct DirectiveState {
  std::uint16_t endAddress = 0;  // operand of END, for the HEX end record
  bool endProcessed = false;     // END processed on this line: the pass ends after it
  bool recordBreak = false;      // ORG or DS on this line: the HEX data record ends here
  // Conditional assembly, kept from line to line: the IFs not yet closed by
  // their ENDIF, and the one of them whose branch is being skipped (1 the
  // outermost; 0 while assembling). Blocks inside a skipped one are skipped
  // with all their branches.
  std::uint32_t openBlocks = 0;
  std::uint32_t skipFrom = 0;
  // $NOLIST and $LIST: whether lines are listed (faulty lines always are),
  // and whether the line in hand is, as the listing stood when it began.
  bool listingOff = false;
  bool lineListed = true;
  bool statementSeen = false;  // a statement came before: $MOD51 and the like are too late

  bool Skipping() const { return skipFrom != 0; }  // IfSkip
  void StartPass() {
    endProcessed = false;
    openBlocks = 0;
    skipFrom = 0;
    listingOff = false;
    statementSeen = false;
  }
  void StartLine() {
    recordBreak = false;
    lineListed = !listingOff;
  }
};

// While a branch is skipped: whether the line in hand lies in it and so has
// no effect at all (no bytes, no definition, no error). Only the mnemonic
// field is read: an IF opens a block inside the skipped one (skipped in all
// its branches), and that block's ELSE and ENDIF are counted here; the ELSE
// or ENDIF of the skipped block itself, and END, are statements as always.
bool SkipsLine(const LineBuffer& line, DirectiveState& directives);

// ORG expression: called by the dispatch before the label step.
void HandleOrg(Encoding& encoding);

// Handlers of the class pattern rows.
void HandleEnd(Encoding& encoding);    // END, END start
void HandleDs(Encoding& encoding);     // DS count
void HandleIf(Encoding& encoding);     // IF condition
void HandleEndif(Encoding& encoding);  // ENDIF
void HandleElse(Encoding& encoding);   // ELSE

// Item readers, run from ParsePosition before the dispatch; they emit the
// line's bytes and leave the operand record clear.
void ReadDbItems(const LineBuffer& line, const Statement& statement, Emission& emission,
                 const ExpressionScope& scope);
void ReadDwItems(const LineBuffer& line, const Statement& statement, Emission& emission,
                 const ExpressionScope& scope);

}  // namespace trevanik
