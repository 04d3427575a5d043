// as31_forms.h - every 8051 instruction form in this assembler's syntax and in as31's
#pragma once

#include <cstdint>
#include <string_view>

namespace trevanik::testing {

// One instruction form in both syntaxes, with placeholders for its operands:
//   {n}  a register number 0..7   {i}  0 or 1 (@R0, @R1)
//   {d} {e}  direct addresses   {b}  a bit address   {#}  8-bit data
//   {w}  a 16-bit address or data word   {r}  a relative target
//   {p}  an AJMP or ACALL target in the 2 KB block of the next instruction
struct As31Form {
  // The braces drive both tests: {n} and {p} make the differential test write eight variants and
  // {i} two, while the program test draws an operand for each placeholder from left to right. Fill
  // skips two characters after an opening brace, so a placeholder is one character in braces. The
  // first blank ends the mnemonic, and a comma counts as an operand separator. The program test
  // also builds its feature names from this text, and Wanted spells out "LJMP {w} {w}", "LCALL {w}
  // {w}" and "MOV DPTR,#{w} {w}", so respelling one of those rows means changing that list too.
  std::string_view trevanik;
  // Holds the same placeholders in the same order as the other text. The differential test
  // replaces them by name, but the program test fills them by position: for "mov {d},{e}" the
  // first value goes to the first brace whatever letter stands in it. Both texts must also agree
  // on having operands, because WriteInstruction looks for a blank in this assembler's text alone
  // to decide whether operands follow, then cuts this one at its own blank. The values put in may
  // be spelled differently for as31, such as an .equ name in place of a bit expression.
  std::string_view as31;
  // The length in bytes, from which both generators work out addresses without asking an
  // assembler. It sets where the next statement starts and what a relative jump can reach: a
  // 3-byte CJNE at 0500H is followed by 0503H, so its target must lie in 0483H..0582H. A size that
  // is too small or too large shifts the computed labels, the targets written as numbers and the
  // recorded starts of everything behind it up to the next ORG. The program test also uses it to
  // find the statement that holds a differing byte.
  std::uint16_t size;
};

// In opcode order, row by row of the 8051 opcode map.
inline constexpr As31Form kAs31Forms[] = {
    // this assembler          as31                        size
    {"NOP",                    "nop",                      1},  // 00
    {"AJMP {p}",               "ajmp {p}",                 2},  // 01 21 .. E1
    {"LJMP {w}",               "ljmp {w}",                 3},  // 02
    {"RR A",                   "rr a",                     1},  // 03
    {"INC A",                  "inc a",                    1},  // 04
    {"INC {d}",                "inc {d}",                  2},  // 05
    {"INC @R{i}",              "inc @r{i}",                1},  // 06 07
    {"INC R{n}",               "inc r{n}",                 1},  // 08..0F
    {"JBC {b},{r}",            "jbc {b},{r}",              3},  // 10
    {"ACALL {p}",              "acall {p}",                2},  // 11 31 .. F1
    {"LCALL {w}",              "lcall {w}",                3},  // 12
    {"RRC A",                  "rrc a",                    1},  // 13
    {"DEC A",                  "dec a",                    1},  // 14
    {"DEC {d}",                "dec {d}",                  2},  // 15
    {"DEC @R{i}",              "dec @r{i}",                1},  // 16 17
    {"DEC R{n}",               "dec r{n}",                 1},  // 18..1F
    {"JB {b},{r}",             "jb {b},{r}",               3},  // 20
    {"RET",                    "ret",                      1},  // 22
    {"RL A",                   "rl a",                     1},  // 23
    {"ADD A,#{#}",             "add a,#{#}",               2},  // 24
    {"ADD A,{d}",              "add a,{d}",                2},  // 25
    {"ADD A,@R{i}",            "add a,@r{i}",              1},  // 26 27
    {"ADD A,R{n}",             "add a,r{n}",               1},  // 28..2F
    {"JNB {b},{r}",            "jnb {b},{r}",              3},  // 30
    {"RETI",                   "reti",                     1},  // 32
    {"RLC A",                  "rlc a",                    1},  // 33
    {"ADDC A,#{#}",            "addc a,#{#}",              2},  // 34
    {"ADDC A,{d}",             "addc a,{d}",               2},  // 35
    {"ADDC A,@R{i}",           "addc a,@r{i}",             1},  // 36 37
    {"ADDC A,R{n}",            "addc a,r{n}",              1},  // 38..3F
    {"JC {r}",                 "jc {r}",                   2},  // 40
    {"ORL {d},A",              "orl {d},a",                2},  // 42
    {"ORL {d},#{#}",           "orl {d},#{#}",             3},  // 43
    {"ORL A,#{#}",             "orl a,#{#}",               2},  // 44
    {"ORL A,{d}",              "orl a,{d}",                2},  // 45
    {"ORL A,@R{i}",            "orl a,@r{i}",              1},  // 46 47
    {"ORL A,R{n}",             "orl a,r{n}",               1},  // 48..4F
    {"JNC {r}",                "jnc {r}",                  2},  // 50
    {"ANL {d},A",              "anl {d},a",                2},  // 52
    {"ANL {d},#{#}",           "anl {d},#{#}",             3},  // 53
    {"ANL A,#{#}",             "anl a,#{#}",               2},  // 54
    {"ANL A,{d}",              "anl a,{d}",                2},  // 55
    {"ANL A,@R{i}",            "anl a,@r{i}",              1},  // 56 57
    {"ANL A,R{n}",             "anl a,r{n}",               1},  // 58..5F
    {"JZ {r}",                 "jz {r}",                   2},  // 60
    {"XRL {d},A",              "xrl {d},a",                2},  // 62
    {"XRL {d},#{#}",           "xrl {d},#{#}",             3},  // 63
    {"XRL A,#{#}",             "xrl a,#{#}",               2},  // 64
    {"XRL A,{d}",              "xrl a,{d}",                2},  // 65
    {"XRL A,@R{i}",            "xrl a,@r{i}",              1},  // 66 67
    {"XRL A,R{n}",             "xrl a,r{n}",               1},  // 68..6F
    {"JNZ {r}",                "jnz {r}",                  2},  // 70
    {"ORL C,{b}",              "orl c,{b}",                2},  // 72
    {"JMP @A+DPTR",            "jmp @a+dptr",              1},  // 73
    {"MOV A,#{#}",             "mov a,#{#}",               2},  // 74
    {"MOV {d},#{#}",           "mov {d},#{#}",             3},  // 75
    {"MOV @R{i},#{#}",         "mov @r{i},#{#}",           2},  // 76 77
    {"MOV R{n},#{#}",          "mov r{n},#{#}",            2},  // 78..7F
    {"SJMP {r}",               "sjmp {r}",                 2},  // 80
    {"ANL C,{b}",              "anl c,{b}",                2},  // 82
    {"MOVC A,@A+PC",           "movc a,@a+pc",             1},  // 83
    {"DIV AB",                 "div ab",                   1},  // 84
    {"MOV {d},{e}",            "mov {d},{e}",              3},  // 85
    {"MOV {d},@R{i}",          "mov {d},@r{i}",            2},  // 86 87
    {"MOV {d},R{n}",           "mov {d},r{n}",             2},  // 88..8F
    {"MOV DPTR,#{w}",          "mov dptr,#{w}",            3},  // 90
    {"MOV {b},C",              "mov {b},c",                2},  // 92
    {"MOVC A,@A+DPTR",         "movc a,@a+dptr",           1},  // 93
    {"SUBB A,#{#}",            "subb a,#{#}",              2},  // 94
    {"SUBB A,{d}",             "subb a,{d}",               2},  // 95
    {"SUBB A,@R{i}",           "subb a,@r{i}",             1},  // 96 97
    {"SUBB A,R{n}",            "subb a,r{n}",              1},  // 98..9F
    {"ORL C,/{b}",             "orl c,/{b}",               2},  // A0
    {"MOV C,{b}",              "mov c,{b}",                2},  // A2
    {"INC DPTR",               "inc dptr",                 1},  // A3
    {"MUL AB",                 "mul ab",                   1},  // A4
    {"MOV @R{i},{d}",          "mov @r{i},{d}",            2},  // A6 A7
    {"MOV R{n},{d}",           "mov r{n},{d}",             2},  // A8..AF
    {"ANL C,/{b}",             "anl c,/{b}",               2},  // B0
    {"CPL {b}",                "cpl {b}",                  2},  // B2
    {"CPL C",                  "cpl c",                    1},  // B3
    {"CJNE A,#{#},{r}",        "cjne a,#{#},{r}",          3},  // B4
    {"CJNE A,{d},{r}",         "cjne a,{d},{r}",           3},  // B5
    {"CJNE @R{i},#{#},{r}",    "cjne @r{i},#{#},{r}",      3},  // B6 B7
    {"CJNE R{n},#{#},{r}",     "cjne r{n},#{#},{r}",       3},  // B8..BF
    {"PUSH {d}",               "push {d}",                 2},  // C0
    {"CLR {b}",                "clr {b}",                  2},  // C2
    {"CLR C",                  "clr c",                    1},  // C3
    {"SWAP A",                 "swap a",                   1},  // C4
    {"XCH A,{d}",              "xch a,{d}",                2},  // C5
    {"XCH A,@R{i}",            "xch a,@r{i}",              1},  // C6 C7
    {"XCH A,R{n}",             "xch a,r{n}",               1},  // C8..CF
    {"POP {d}",                "pop {d}",                  2},  // D0
    {"SETB {b}",               "setb {b}",                 2},  // D2
    {"SETB C",                 "setb c",                   1},  // D3
    {"DA A",                   "da a",                     1},  // D4
    {"DJNZ {d},{r}",           "djnz {d},{r}",             3},  // D5
    {"XCHD A,@R{i}",           "xchd a,@r{i}",             1},  // D6 D7
    {"DJNZ R{n},{r}",          "djnz r{n},{r}",            2},  // D8..DF
    {"MOVX A,@DPTR",           "movx a,@dptr",             1},  // E0
    {"MOVX A,@R{i}",           "movx a,@r{i}",             1},  // E2 E3
    {"CLR A",                  "clr a",                    1},  // E4
    {"MOV A,{d}",              "mov a,{d}",                2},  // E5
    {"MOV A,@R{i}",            "mov a,@r{i}",              1},  // E6 E7
    {"MOV A,R{n}",             "mov a,r{n}",               1},  // E8..EF
    {"MOVX @DPTR,A",           "movx @dptr,a",             1},  // F0
    {"MOVX @R{i},A",           "movx @r{i},a",             1},  // F2 F3
    {"CPL A",                  "cpl a",                    1},  // F4
    {"MOV {d},A",              "mov {d},a",                2},  // F5
    {"MOV @R{i},A",            "mov @r{i},a",              1},  // F6 F7
    {"MOV R{n},A",             "mov r{n},a",               1},  // F8..FF
};

}  // namespace trevanik::testing
