// encoding.h - what the encoder of a class pattern row works on
#pragma once

#include "codegen/emission.h"
#include "core/error_letter.h"
#include "statement/statement.h"

namespace trevanik {

struct DirectiveState;

// The classified statement an encoder reads (operand record, prefix marks,
// BaseOpcode), and what it may write: the line's bytes, the directive state
// (the directive handlers) and the error letter. An encoder makes every test
// that can end in S before it emits its first byte.
struct Encoding {
  const Statement& statement;
  Emission& emission;
  DirectiveState& directives;
  ErrorState& errors;
};

using Encoder = void (*)(Encoding& encoding);

}  // namespace trevanik
