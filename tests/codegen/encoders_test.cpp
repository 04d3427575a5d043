// encoders_test.cpp - the bytes and errors of every 8051 instruction form
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One statement, written without a label (the runner indents it by one
// blank), assembled at `location` in pass 3.
struct Case {
  // Starts with the mnemonic. ExpectCases adds the leading blank, because text that begins at the
  // margin is where a name goes, as in "COUNT EQU R3".
  std::string_view text;
  // The exact bytes in output order. An empty list means the statement was rejected and must also
  // leave the location where it was.
  Bytes bytes;
  // The error letter, or a blank for none. In these tables S and U rows come with no bytes, while
  // V and R rows still carry the full instruction with the value cut to fit, so the size stays the
  // same as for a good operand.
  char letter;
  // Matters for relative and block-bound jumps and for `$`. At the default 0100H a two-byte
  // instruction ends at 0102H and a three-byte one at 0103H, the bases used in most of the offset
  // rows below.
  std::uint16_t location = 0x0100;
};

// Checks four things for each row: bytes, letter, next location and the listed text. The EXPECT
// macros let the remaining rows run after a mismatch, so one wrong opcode does not hide others in
// the same table.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The rows share the same EXPECT lines, so the trace is what tells which statement failed.
    SCOPED_TRACE(std::string(c.text));
    const testing::LineResult result =
        testing::AssembleStatement(" " + std::string(c.text), c.location);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.letter, c.letter);
    // The sum is cut to 16 bits because an instruction may end exactly at FFFFH: LJMP at FFFDH has
    // three bytes, and its next location is 0000H.
    EXPECT_EQ(result.nextLocation, static_cast<std::uint16_t>(c.location + c.bytes.size()));
    // Compares the text after encoding, including for rejected statements, so an encoder that
    // splits the line in place must restore it on its error paths as well.
    EXPECT_EQ(result.listedText, " " + std::string(c.text));  // every cut written back
  }
}

// The operand must match the mnemonic exactly: MUL and DIV want AB, the rotates, SWAP and DA want
// A, and RET, RETI and NOP want nothing. A superfluous operand is an error rather than ignored,
// but a comment may follow the mnemonic without a blank.
TEST(OneByteEncoderTest, EveryMnemonicTakesItsOneForm) {
  ExpectCases({
      {"NOP",       {0x00}, ' '},
      {"RR A",      {0x03}, ' '},
      {"RRC A",     {0x13}, ' '},
      {"RET",       {0x22}, ' '},
      {"RL A",      {0x23}, ' '},
      {"RETI",      {0x32}, ' '},
      {"RLC A",     {0x33}, ' '},
      {"DIV AB",    {0x84}, ' '},
      {"MUL AB",    {0xA4}, ' '},
      {"SWAP A",    {0xC4}, ' '},
      {"DA A",      {0xD4}, ' '},
      {"RET A",     {},     'S'},
      {"MUL A",     {},     'S'},
      {"MUL",       {},     'S'},
      {"DIV A",     {},     'S'},
      {"RL",        {},     'S'},
      {"DA",        {},     'S'},
      {"NOP C",     {},     'S'},
      {"RET DPTR",  {},     'S'},
      {"SWAP AB",   {},     'S'},
      {"NOP (5)",   {},     'S'},  // an expression
      {"NOP;note",  {0x00}, ' '},
      {"NOP R0",    {},     'S'},
      {"RET 5",     {},     'S'},
      {"NOP A,A",   {},     'S'},
  });
}

// Opcode is a base plus a form number: ADD 20H, ADDC 30H, SUBB 90H, then 4 for immediate, 5 for
// direct, 6 or 7 for @R0 or @R1, and 8 to 0FH for R0 to R7. SUBB A,R5 is 90H + 8 + 5 = 9DH. @R2
// must be refused, since 6 + 2 would run into the code for R0.
TEST(ArithmeticEncoderTest, AccumulatorWithRegisterIndirectDirectOrImmediate) {
  ExpectCases({
      {"ADD A,@R0",   {0x26},       ' '},
      {"ADD A,@R1",   {0x27},       ' '},
      {"ADD A,@R2",   {},           'S'},
      {"ADD A,R0",    {0x28},       ' '},
      {"ADDC A,R7",   {0x3F},       ' '},
      {"SUBB A,#1",   {0x94, 0x01}, ' '},
      {"ADD A,30H",   {0x25, 0x30}, ' '},
      {"ADDC A,#0FFH",{0x34, 0xFF}, ' '},
      {"ADDC A,@R1",  {0x37},       ' '},
      {"SUBB A,@R1",  {0x97},       ' '},
      {"SUBB A,R5",   {0x9D},       ' '},
      {"SUBB A,7FH",  {0x95, 0x7F}, ' '},
      {"ADD A,#256",  {0x24, 0x00}, 'V'},
      {"ADD A,DPTR",  {},           'S'},
      {"ADD R0,A",    {},           'S'},
      {"ADD A",       {},           'S'},
  });
}

// The same form numbers as in the arithmetic group, on the bases ORL 40H, ANL 50H and XRL 60H. XRL
// A,R6 is 60H + 8 + 6 = 6EH.
TEST(LogicalEncoderTest, AccumulatorFormsFollowTheBase) {
  ExpectCases({
      {"ANL A,R3",    {0x5B},       ' '},
      {"ORL A,#12H",  {0x44, 0x12}, ' '},
      {"XRL A,@R0",   {0x66},       ' '},
      {"XRL A,@R7",   {},           'S'},
      {"ANL A,30H",   {0x55, 0x30}, ' '},
      {"ORL A,@R1",   {0x47},       ' '},
      {"XRL A,R6",    {0x6E},       ' '},
  });
}

// With a direct destination the form number is 2 for a source of A and 3 for an immediate, and the
// address byte comes before the data byte. There is no memory-to-memory form, so ANL 20H,0FH
// without the '#' is S and not a silent immediate.
TEST(LogicalEncoderTest, DirectDestinations) {
  ExpectCases({
      {"ORL 30H,A",     {0x42, 0x30},       ' '},
      {"XRL 30H,A",     {0x62, 0x30},       ' '},
      {"ANL 'A',A",     {0x52, 0x41},       ' '},  // a character constant is a number
      {"ANL 20H,#0FH",  {0x53, 0x20, 0x0F}, ' '},
      {"ORL 20H,#0FH",  {0x43, 0x20, 0x0F}, ' '},
      {"XRL 20H,#0FH",  {0x63, 0x20, 0x0F}, ' '},
      {"ANL 20H,0FH",   {},                 'S'},
      {"XRL 20H,#'A'",  {0x63, 0x20, 0x41}, ' '},
      {"ORL 20H,/A",    {},                 'S'},  // a '/' before anything but a bit
      {"ANL 120H,#1",   {0x53, 0x20, 0x01}, 'V'},
  });
}

// These four opcodes do not follow the base-plus-form pattern: ANL is 82H, or B0H with a slash,
// and ORL is 72H, or A0H with a slash. XRL has no carry form. A dotted operand is turned into a
// bit address, so 20H.1 becomes 01H, while a plain 20H is taken as bit address 20H itself.
TEST(LogicalEncoderTest, CarryWithBitChoosesByBaseAndSlash) {
  ExpectCases({
      {"ANL C,/ACC.0",  {0xB0, 0xE0}, ' '},
      {"ANL C,ACC.0",   {0x82, 0xE0}, ' '},
      {"ORL C,ACC.0",   {0x72, 0xE0}, ' '},
      {"ORL C,/20H",    {0xA0, 0x20}, ' '},
      {"XRL C,ACC.0",   {},           'S'},
      {"XRL C,/ACC.0",  {},           'S'},
      {"ANL AB,20H",    {},           'S'},
      {"ANL C,20H.1",   {0x82, 0x01}, ' '},
      {"ORL C,/20H.1",  {0xA0, 0x01}, ' '},
      {"ANL C,#1",      {},           'S'},
      {"ANL C,@20H",    {},           'S'},
      {"ANL A,/20H",    {},           'S'},
      {"ANL C,300",     {0x82, 0x2C}, 'V'},
      {"ANL C,'0'",     {0x82, 0x30}, ' '},  // a character constant is no '/'
      {"ORL C,'0'",     {0x72, 0x30}, ' '},
  });
}

// INC has base 00H and DEC base 10H, with 4 for A, 5 for direct, 6 or 7 for indirect and 8 upwards
// for registers, so DEC R4 is 10H + 8 + 4 = 1CH. INC DPTR is a separate opcode, A3H, and DEC has
// no counterpart to it.
TEST(IncrementEncoderTest, IncAndDec) {
  ExpectCases({
      {"INC A",     {0x04},       ' '},
      {"INC @R0",   {0x06},       ' '},
      {"INC @R1",   {0x07},       ' '},
      {"INC @R2",   {},           'S'},
      {"INC R0",    {0x08},       ' '},
      {"INC R7",    {0x0F},       ' '},
      {"INC 30H",   {0x05, 0x30}, ' '},
      {"INC 'A'",   {0x05, 0x41}, ' '},
      {"INC 300",   {0x05, 0x2C}, 'V'},
      {"INC DPTR",  {0xA3},       ' '},
      {"INC C",     {},           'S'},
      {"INC AB",    {},           'S'},
      {"INC @30H",  {},           'S'},
      {"INC 20H.1", {},           'S'},  // a bit is no byte
      {"INC #5",    {},           'S'},
      {"DEC A",     {0x14},       ' '},
      {"DEC @R0",   {0x16},       ' '},
      {"DEC @R1",   {0x17},       ' '},
      {"DEC @R7",   {},           'S'},
      {"DEC R4",    {0x1C},       ' '},
      {"DEC 30H",   {0x15, 0x30}, ' '},
      {"DEC 'A'",   {0x15, 0x41}, ' '},
      {"DEC DPTR",  {},           'S'},
      {"INC A,R0",  {},           'S'},
  });
}

// A plain number here is a bit address, not a byte address: SETB 20H sets bit 20H. A has its own
// opcodes for CLR and CPL but none for SETB. For 100H the low byte 00H is still written, with V.
TEST(BitEncoderTest, ClrCplSetb) {
  ExpectCases({
      {"CLR A",       {0xE4},       ' '},
      {"CLR C",       {0xC3},       ' '},
      {"CLR AB",      {},           'S'},
      {"CLR DPTR",    {},           'S'},
      {"SETB DPTR",   {},           'S'},
      {"CLR 20H.1",   {0xC2, 0x01}, ' '},
      {"CLR @20H",    {},           'S'},
      {"CLR 'A'",     {0xC2, 0x41}, ' '},
      {"CPL A",       {0xF4},       ' '},
      {"CPL C",       {0xB3},       ' '},
      {"CPL 7FH",     {0xB2, 0x7F}, ' '},
      {"CPL @7FH",    {},           'S'},
      {"CPL 'A'",     {0xB2, 0x41}, ' '},
      {"SETB C",      {0xD3},       ' '},
      {"SETB 20H",    {0xD2, 0x20}, ' '},
      {"SETB @20H",   {},           'S'},
      {"SETB P1.0",   {0xD2, 0x90}, ' '},
      {"CPL /20H",    {},           'S'},
      {"SETB 'A'",    {0xD2, 0x41}, ' '},
      {"SETB A",      {},           'S'},
      {"SETB 100H",   {0xD2, 0x00}, 'V'},
      {"CLR R0",      {},           'S'},
  });
}

// Which side holds A, the register or the pointer decides the opcode group: A,Rn is E8H + n, Rn,A
// is F8H + n, Rn,#data is 78H + n and Rn,direct is A8H + n. MOV R6,30H is therefore AEH 30H.
TEST(MoveEncoderTest, AccumulatorAndRegisterForms) {
  ExpectCases({
      {"MOV A,@R0",     {0xE6},       ' '},
      {"MOV A,@R1",     {0xE7},       ' '},
      {"MOV A,@R2",     {},           'S'},
      {"MOV A,R0",      {0xE8},       ' '},
      {"MOV A,R7",      {0xEF},       ' '},
      {"MOV @R0,A",     {0xF6},       ' '},
      {"MOV @R1,A",     {0xF7},       ' '},
      {"MOV @R3,A",     {},           'S'},
      {"MOV R5,A",      {0xFD},       ' '},
      {"MOV A,#12H",    {0x74, 0x12}, ' '},
      {"MOV A,#'A'",    {0x74, 0x41}, ' '},
      {"MOV A,30H",     {0xE5, 0x30}, ' '},
      {"MOV @R0,#5",    {0x76, 0x05}, ' '},
      {"MOV @R1,30H",   {0xA7, 0x30}, ' '},
      {"MOV @R2,#5",    {},           'S'},
      {"MOV R3,#5",     {0x7B, 0x05}, ' '},
      {"MOV R6,30H",    {0xAE, 0x30}, ' '},
      {"MOV A,DPTR",    {},           'S'},
      {"MOV A",         {},           'S'},
  });
}

// Direct to direct writes the source address first: MOV 30H,40H gives 85H 40H 30H, the reverse of
// the operand order. Direct,#data keeps destination first, and MOV DPTR puts the high byte first.
// A quoted comma must not split the operands, hence the row that expects 2CH.
TEST(MoveEncoderTest, DirectBitAndDptrForms) {
  ExpectCases({
      {"MOV 30H,A",         {0xF5, 0x30},       ' '},
      {"MOV 'A',A",         {0xF5, 0x41},       ' '},
      {"MOV 30H,@R1",       {0x87, 0x30},       ' '},
      {"MOV 30H,@R4",       {},                 'S'},
      {"MOV 30H,R2",        {0x8A, 0x30},       ' '},
      {"MOV 30H,#40H",      {0x75, 0x30, 0x40}, ' '},
      {"MOV 30H,#'A'",      {0x75, 0x30, 0x41}, ' '},
      {"MOV 'A',#1",        {0x75, 0x41, 0x01}, ' '},
      {"MOV 40H,'0'",       {0x85, 0x30, 0x40}, ' '},
      {"MOV 30H,/40H",      {},                 'S'},  // a '/' before anything but a bit
      {"MOV 30H,#\"A\"",    {0x75, 0x30, 0x41}, ' '},
      {"MOV A,#\",\"",      {0x74, 0x2C},       ' '},
      {"MOV 30H,40H",       {0x85, 0x40, 0x30}, ' '},
      {"MOV 130H,240H",     {0x85, 0x40, 0x30}, 'V'},
      {"MOV DPTR,#1234H",   {0x90, 0x12, 0x34}, ' '},
      {"MOV DPTR,1234H",    {},                 'S'},
      {"MOV DPTR,30H",      {},                 'S'},
      {"MOV C,20H.0",       {0xA2, 0x00},       ' '},
      {"MOV C,30H",         {0xA2, 0x30},       ' '},
      {"MOV C,#1",          {},                 'S'},
      {"MOV C,/20H.0",      {},                 'S'},  // only ANL and ORL take /bit
      {"MOV 20H.0,C",       {0x92, 0x00},       ' '},
      {"MOV @20H.0,C",      {},                 'S'},
      {"MOV @DPTR,#5",      {},                 'S'},
      {"MOV A,20H.1",       {},                 'S'},  // a bit is no byte
      {"MOV 20H.1,A",       {},                 'S'},
      {"MOV 20H.1,#1",      {},                 'S'},
      {"MOV A,@30H",        {},                 'S'},
      {"MOV A,#R3",         {},                 'S'},
  });
}

// A 16-bit value fits when its high byte is 00H or FFH, which admits -256 to 255. So 0FF80H passes
// as -128, whereas 0FE00H and -257 (FEFFH) get V. The low byte is written in either case.
TEST(CheckByteTest, EightBitRangeRule) {
  ExpectCases({
      {"MOV A,#-1",       {0x74, 0xFF}, ' '},
      {"MOV A,#-256",     {0x74, 0x00}, ' '},
      {"MOV A,#256",      {0x74, 0x00}, 'V'},
      {"MOV A,#0FF80H",   {0x74, 0x80}, ' '},
      {"MOV A,#0FE00H",   {0x74, 0x00}, 'V'},
      {"MOV A,#255",      {0x74, 0xFF}, ' '},
      {"MOV A,#-257",     {0x74, 0xFF}, 'V'},
  });
}

// The indirect operand is matched as a fixed shape, without regard to letter case, and must end
// right after PC or DPTR. Text that misses the shape but still reads as an expression gets U,
// because PC is then an unknown name. In the last row the semicolon starts a comment, which leaves
// a single operand.
TEST(MoveCodeEncoderTest, TakesExactlyAtAPlusPcOrDptr) {
  ExpectCases({
      {"MOVC A,@A+DPTR",    {0x93}, ' '},
      {"MOVC A,@a+pc",      {0x83}, ' '},
      {"movc a,@a+dptr",    {0x93}, ' '},
      {"MOVC A,@A+PCXYZ",   {},     'S'},
      {"MOVC A,@A+DPTQ",    {},     'S'},
      {"MOVC A, @A+PC",     {0x83}, ' '},  // blanks around the comma and the '+'
      {"MOVC A , @A + DPTR", {0x93}, ' '},
      {"MOVC A,@A +PC",     {0x83}, ' '},
      {"MOVC A,@ A+PC",     {},     'S'},  // '@' and A stay together
      {"MOVC A,@A+ P C",    {},     'S'},
      {"MOVC A,@A+DPX",     {},     'S'},
      {"MOVC A,@A+P",       {},     'S'},
      {"MOVC A,@R0+PC",     {},     'U'},  // R0 and the expression +PC
      {"MOVC A,A+PC",       {},     'U'},
      {"MOVC A,@A-PC",      {},     'U'},
      {"MOVC A ,@A+DPTR",   {0x93}, ' '},
      {"MOVC A",            {},     'S'},
      {"MOVC A,@A+PC,1",    {},     'S'},
      {"MOVC @A+PC",        {},     'S'},
      {"MOVC A;,@A+PC",     {},     'S'},
  });
}

// A store is the matching load plus 10H: E0H and F0H for @DPTR, E2H and F2H for @R0, E3H and F3H
// for @R1. The '@' is required, so a bare R0 or DPTR is S.
TEST(MoveExternalEncoderTest, IndirectRegistersAndDptrOnly) {
  ExpectCases({
      {"MOVX A,@R0",    {0xE2}, ' '},
      {"MOVX A,@R1",    {0xE3}, ' '},
      {"MOVX A,@R2",    {},     'S'},
      {"MOVX A,R0",     {},     'S'},
      {"MOVX A,@DPTR",  {0xE0}, ' '},
      {"MOVX A,@C",     {},     'S'},
      {"MOVX A,DPTR",   {},     'S'},
      {"MOVX @R0,A",    {0xF2}, ' '},
      {"MOVX @R1,A",    {0xF3}, ' '},
      {"MOVX @R5,A",    {},     'S'},
      {"MOVX R1,A",     {},     'S'},
      {"MOVX @DPTR,A",  {0xF0}, ' '},
      {"MOVX DPTR,A",   {},     'S'},
      {"MOVX A,30H",    {},     'S'},
  });
}

// Both take one byte address after the opcode. A is refused while ACC works, because ACC is a
// number (E0H) and A is a register. In POP PSW the first D0H is the opcode and the second the
// address of PSW.
TEST(StackEncoderTest, PushAndPopTakeADirectAddress) {
  ExpectCases({
      {"PUSH ACC",   {0xC0, 0xE0}, ' '},
      {"POP PSW",    {0xD0, 0xD0}, ' '},
      {"PUSH @30H",  {},           'S'},
      {"PUSH 20H.1", {},           'S'},
      {"PUSH #30H",  {},           'S'},
      {"POP 'A'",    {0xD0, 0x41}, ' '},
      {"PUSH 300",   {0xC0, 0x2C}, 'V'},
      {"PUSH R0",    {},           'S'},
      {"POP A",      {},           'S'},
  });
}

// XCH uses base C0H with the usual form numbers 5, 6, 7 and 8 upwards, but has no immediate form
// and wants A on the left. XCHD exists for @R0 and @R1 alone, so its register and direct rows must
// fail.
TEST(ExchangeEncoderTest, XchAndXchd) {
  ExpectCases({
      {"XCH A,@R0",   {0xC6},       ' '},
      {"XCH A,@R1",   {0xC7},       ' '},
      {"XCH A,@R2",   {},           'S'},
      {"XCH A,R2",    {0xCA},       ' '},
      {"XCH A,30H",   {0xC5, 0x30}, ' '},
      {"XCH A,#30H",  {},           'S'},
      {"XCH 30H,A",   {},           'S'},
      {"XCHD A,@R0",  {0xD6},       ' '},
      {"XCHD A,@R1",  {0xD7},       ' '},
      {"XCHD A,@R2",  {},           'S'},
      {"XCHD A,R0",   {},           'S'},
      {"XCHD A,30H",  {},           'S'},
  });
}

// The offset counts from the address after the instruction. SJMP to itself is 0100H - 0102H = -2,
// or FEH; the bit jumps are one byte longer and give -3, or FDH. JBC 20H,0110H is 0110H - 0103H =
// 0DH. The number of operands is fixed per mnemonic, so SJMP with two and JB with one are both S.
TEST(ShortJumpEncoderTest, EachMemberTakesItsForm) {
  ExpectCases({
      {"SJMP 0100H",        {0x80, 0xFE},       ' '},
      {"SJMP $",            {0x80, 0xFE},       ' '},
      {"JC 0100H",          {0x40, 0xFE},       ' '},
      {"JNC 0100H",         {0x50, 0xFE},       ' '},
      {"JZ 0100H",          {0x60, 0xFE},       ' '},
      {"JNZ 0104H",         {0x70, 0x02},       ' '},
      {"JB 20H.0,0100H",    {0x20, 0x00, 0xFD}, ' '},
      {"JBC 20H,0110H",     {0x10, 0x20, 0x0D}, ' '},
      {"JNB ACC.7,$",       {0x30, 0xE7, 0xFD}, ' '},
      {"JB P1.0,$",         {0x20, 0x90, 0xFD}, ' '},
      {"SJMP 20H,0100H",    {},                 'S'},
      {"JNC TI,$",          {},                 'S'},
      {"JB 0100H",          {},                 'S'},
      {"JB 300H,$",         {0x20, 0x00, 0xFD}, 'V'},
      {"SJMP @0100H",       {},                 'S'},
      {"SJMP 20H.1",        {},                 'S'},  // a bit is no code address
      {"SJMP R0",           {},                 'S'},
      {"JB C,$",            {},                 'S'},
  });
}

// Allowed distances run from -128 to +127. Beyond that the low byte is still written, with R, so
// the byte alone does not show the fault: 0182H and 0082H both give 80H from base 0102H, and only
// the first is an error. SJMP 7000H likewise leaves a plausible FEH.
TEST(RelativeOffsetTest, DistanceBoundaries) {
  ExpectCases({
      {"SJMP 0181H",        {0x80, 0x7F},       ' '},  // +127
      {"SJMP 0182H",        {0x80, 0x80},       'R'},  // +128
      {"SJMP 0082H",        {0x80, 0x80},       ' '},  // -128
      {"SJMP 0081H",        {0x80, 0x7F},       'R'},  // -129
      {"JB 20H,0182H",      {0x20, 0x20, 0x7F}, ' '},  // +127 from the third byte
      {"JB 20H,0183H",      {0x20, 0x20, 0x80}, 'R'},
      {"JB 20H,0083H",      {0x20, 0x20, 0x80}, ' '},
      {"JB 20H,0082H",      {0x20, 0x20, 0x7F}, 'R'},
      {"SJMP 0FFFFH",       {0x80, 0x7F},       ' ', 0xFF7E},
      {"SJMP 0010H",        {0x80, 0x10},       ' ', 0xFFFE},  // the base wraps to 0000H
      {"SJMP 7000H",        {0x80, 0xFE},       'R'},
  });
}

// The target and the address after the instruction must agree in their top five bits, that is, lie
// in the same 2 KB block. At 07FEH the next instruction is at 0800H, so 0100H is out of reach and
// 0900H is fine; two bytes earlier 0100H is still valid. Testing the instruction's own address
// instead would get both 07FEH rows wrong.
TEST(AbsoluteJumpEncoderTest, TargetMustLieInTheBlockOfTheNextInstruction) {
  ExpectCases({
      {"AJMP 0123H",  {0x21, 0x23}, ' ', 0x0000},
      {"ACALL 07FFH", {0xF1, 0xFF}, ' ', 0x0000},
      {"AJMP 0100H",  {0x21, 0x00}, 'R', 0x07FE},
      {"AJMP 0100H",  {0x21, 0x00}, ' ', 0x07FC},
      {"AJMP 0800H",  {0x01, 0x00}, 'R', 0x0000},
      {"ACALL 0900H", {0x31, 0x00}, ' ', 0x07FE},  // next instruction at 0800H
      {"AJMP 0F123H", {0x21, 0x23}, ' ', 0xF000},
      {"AJMP 0000H",  {0x01, 0x00}, ' ', 0xFFFE},  // next instruction wraps to 0000H
      {"AJMP 0FFFFH", {0xE1, 0xFF}, 'R', 0xFFFE},
      {"AJMP @0123H", {},           'S', 0x0000},
      {"AJMP R1",     {},           'S', 0x0000},
  });
}

// Bits 8 to 10 of the target become the top three bits of the opcode. Page 5 with AJMP gives 01H |
// A0H = A1H, with ACALL 11H | A0H = B1H, and the second byte is 45H each time.
TEST(AbsoluteJumpEncoderTest, PageBitsGoIntoTheOpcode) {
  for (std::uint8_t page = 0; page < 8; ++page) {
    // Targets run from 0045H to 0745H, all in the block that holds 0402H, the address after an
    // instruction at 0400H. The four-digit format also gives each number a leading 0.
    const std::uint16_t target = static_cast<std::uint16_t>(page * 0x100 + 0x45);
    char text[32];
    std::snprintf(text, sizeof text, " AJMP %04XH", target);
    EXPECT_EQ(testing::AssembleStatement(text, 0x0400).bytes,
              (Bytes{static_cast<std::uint8_t>(0x01 | page << 5), 0x45}))
        << text;
    std::snprintf(text, sizeof text, " ACALL %04XH", target);
    EXPECT_EQ(testing::AssembleStatement(text, 0x0400).bytes,
              (Bytes{static_cast<std::uint8_t>(0x11 | page << 5), 0x45}))
        << text;
  }
}

// CALL encodes as LCALL and JMP with a plain address as LJMP, with no attempt at a shorter form.
// The address follows high byte first, so JMP $ at 0100H is 02H 01H 00H. In the last row the
// instruction fills FFFDH to FFFFH exactly, which is no error.
TEST(LongJumpEncoderTest, LjmpLcallCallAndJmp) {
  ExpectCases({
      {"LJMP 1234H",   {0x02, 0x12, 0x34}, ' '},
      {"LCALL 1234H",  {0x12, 0x12, 0x34}, ' '},
      {"CALL 1234H",   {0x12, 0x12, 0x34}, ' '},
      {"JMP 1234H",    {0x02, 0x12, 0x34}, ' '},
      {"JMP $",        {0x02, 0x01, 0x00}, ' '},
      {"LJMP @1234H",  {},                 'S'},
      {"LJMP 20H.1",   {},                 'S'},
      {"CALL @A+DPTR", {},                 'S'},
      {"LJMP 8000H",   {0x02, 0x80, 0x00}, ' '},
      {"JMP 8007H",    {0x02, 0x80, 0x07}, ' '},
      {"LJMP 8008H",   {0x02, 0x80, 0x08}, ' '},
      {"LCALL R0",     {},                 'S'},
      {"LJMP 1234H",   {0x02, 0x12, 0x34}, ' ', 0xFFFD},
  });
}

// The counter stops at the top: the byte beyond FFFFH is dropped, and
// every byte after it (until an ORG) is V and dropped too, whatever the
// statement before ended on.
TEST(LongJumpEncoderTest, BytesBeyondTheTopAreDroppedWithV) {
  // One runner serves the whole test, because the state under test, that the top has been passed,
  // has to carry over from one statement to the next.
  testing::StatementRunner runner;
  runner.SetPass(1);
  runner.SetLocation(0xFFFE);
  const testing::LineResult over = runner.Run(" LJMP 1234H");
  EXPECT_EQ(over.letter, 'V');
  EXPECT_EQ(over.address, 0xFFFE);
  // The bytes for FFFEH and FFFFH are kept and only 34H is lost. The next location reads 0000H,
  // which looks like a normal address, so the location alone cannot tell that the space is used
  // up.
  EXPECT_EQ(over.bytes, (Bytes{0x02, 0x12}));
  EXPECT_EQ(over.nextLocation, 0x0000);
  // A label on a line of its own gets V too, although it has no bytes: there is no valid address
  // left for it to stand for.
  for (const char* beyond : {" NOP", "HERE: NOP", " DS 1", "THERE:"}) {
    const testing::LineResult result = runner.Run(beyond);
    EXPECT_EQ(result.letter, 'V') << beyond;
    EXPECT_TRUE(result.bytes.empty()) << beyond;
    EXPECT_EQ(result.nextLocation, 0x0000) << beyond;
  }
  // Statements that neither reserve space nor place a label stay free of errors here, even one
  // that reads `$`.
  for (const char* nothing : {" DS 0", " END", "N EQU $"}) EXPECT_EQ(runner.Run(nothing).letter, ' ') << nothing;
  runner.SetPass(1);  // nothing filled yet
  EXPECT_EQ(runner.Run(" ORG 0FFFDH").letter, ' ');
  // Filling the last byte exactly is no error in itself; the letter appears on the next statement
  // that needs room.
  EXPECT_EQ(runner.Run(" LJMP 1234H").letter, ' ');  // up to FFFFH
  EXPECT_EQ(runner.Run(" NOP").letter, 'V');          // and nothing after
}

// JMP takes the indirect shape with DPTR alone; @A+PC, which MOVC accepts, is S here. A plain
// address goes to the long jump form instead, so this check must catch each operand that begins
// with @A before it can be read as an address.
TEST(JumpIndirectEncoderTest, OnlyAtAPlusDptr) {
  ExpectCases({
      {"JMP @A+DPTR",   {0x73}, ' '},
      {"jmp @a+dptr",   {0x73}, ' '},
      {"JMP @A+XYZ",    {},     'S'},
      {"JMP @A+",       {},     'S'},
      {"JMP A",         {},     'S'},
      {"JMP @A",        {},     'S'},
      {"JMP @A+PC",     {},     'S'},
      {"JMP @A+DPTR,30H", {},   'S'},
      {"JMP @ A+DPTR",  {},     'S'},
      {"JMP @R0+DPTR",  {},     'U'},  // R0 and the expression +DPTR
      {"JMP DPTR",      {},     'S'},
  });
}

// A register counter is D8H + n and two bytes long, a direct one D5H and three bytes. That moves
// the base of the offset: `$` is FEH in the first form and FDH in the second, and the first target
// out of reach is 0182H or 0183H.
TEST(DecrementJumpEncoderTest, RegisterAndDirectCounters) {
  ExpectCases({
      {"DJNZ R0,$",      {0xD8, 0xFE},       ' '},
      {"DJNZ R7,$",      {0xDF, 0xFE},       ' '},
      {"DJNZ 30H,$",     {0xD5, 0x30, 0xFD}, ' '},
      {"DJNZ @R2,$",     {},                 'S'},
      {"DJNZ @R1,$",     {},                 'S'},
      {"DJNZ R1,0182H",  {0xD9, 0x80},       'R'},
      {"DJNZ 30H,0183H", {0xD5, 0x30, 0x80}, 'R'},
      {"DJNZ 130H,$",    {0xD5, 0x30, 0xFD}, 'V'},
      {"DJNZ A,$",       {},                 'S'},
      {"DJNZ R0",        {},                 'S'},
  });
}

// Each form is three bytes, so at 0200H the base is 0203H. 0283H and 0183H lie 128 after and
// before it and give the same byte 80H, with R for the first alone. Commas inside a comment must
// not count as operand separators, as the `$;x,y` row shows.
TEST(CompareJumpEncoderTest, FormsAndTheThirdOperand) {
  ExpectCases({
      {"CJNE A,#10H,$",     {0xB4, 0x10, 0xFD}, ' ', 0x0200},
      {"CJNE A,30H,$",      {0xB5, 0x30, 0xFD}, ' ', 0x0200},
      {"CJNE R2,#20H,$",    {0xBA, 0x20, 0xFD}, ' ', 0x0200},
      {"CJNE R7,#1,0203H",  {0xBF, 0x01, 0x00}, ' ', 0x0200},
      {"CJNE @R0,#5,$",     {0xB6, 0x05, 0xFD}, ' ', 0x0200},
      {"cjne a , #1 , $",   {0xB4, 0x01, 0xFD}, ' ', 0x0200},
      {"CJNE A,#300,$",     {0xB4, 0x2C, 0xFD}, 'V', 0x0200},
      {"CJNE A,#1,0283H",   {0xB4, 0x01, 0x80}, 'R', 0x0200},
      {"CJNE A,#1,0183H",   {0xB4, 0x01, 0x80}, ' ', 0x0200},
      {"CJNE A,#1,$;x,y",   {0xB4, 0x01, 0xFD}, ' ', 0x0200},
      {"CJNE A,#1,(0200H)", {0xB4, 0x01, 0xFD}, ' ', 0x0200},
  });
}

// Nothing may be written unless the form exists and the target can be read. COUNT is undefined in
// this test, so its row shows U, though Rn,direct would be S by itself; the rejected form still
// yields no bytes.
TEST(CompareJumpEncoderTest, Failures) {
  ExpectCases({
      {"CJNE @R2,#5,$",     {},                 'S', 0x0200},
      {"CJNE A,@R0,$",      {},                 'S', 0x0200},
      {"CJNE 30H,#1,$",     {},                 'S', 0x0200},
      {"CJNE A,#5",         {},                 'S', 0x0200},  // only one comma
      {"CJNE R0,#5",        {},                 'S', 0x0200},
      {"CJNE R2,20H,$",     {},                 'S', 0x0200},  // no form Rn,direct
      {"CJNE @R1,5,$",      {},                 'S', 0x0200},
      {"CJNE R7,COUNT,$",   {},                 'U', 0x0200},
      {"CJNE A,#1,$,R0",    {},                 'S', 0x0200},  // a fourth operand
      {"CJNE A,#1,$,$",     {},                 'S', 0x0200},
      {"CJNE A,#1,@$",      {},                 'S', 0x0200},
      {"CJNE A,#1,20H.1",   {},                 'S', 0x0200},
      // A third operand that cannot be read, or no target at all: like any
      // other faulty instruction, no bytes.
      {"CJNE A,#1,$ $",     {},                 'S', 0x0200},
      {"CJNE A,#1,",        {},                 'S', 0x0200},
      {"CJNE A,#1, ;none",  {},                 'S', 0x0200},
      {"CJNE A,#1,R0",      {},                 'S', 0x0200},
      {"CJNE A,#1,A+1",     {},                 'S', 0x0200},
      {"CJNE A,#1,,$",      {},                 'S', 0x0200},
  });
}

// The size of a faulty line must be zero in each pass. If pass 1 reserved three bytes and pass 3
// wrote none, the labels after the line would no longer match the code.
TEST(CompareJumpEncoderTest, FaultyTargetTakesNoSpaceInAnyPass) {
  for (std::uint8_t pass = 1; pass <= 3; ++pass) {
    testing::StatementRunner runner;
    runner.SetPass(pass);
    runner.SetLocation(0x0200);
    // The runner is not reset between these lines, so 0200H after the second and third also shows
    // that the earlier ones took no space.
    for (const char* faulty : {" CJNE A,#1,R0", " CJNE A,#1", " CJNE A,#1,$ $"}) {
      const testing::LineResult bad = runner.Run(faulty);
      // The braces turn the pass into an int; a std::uint8_t would be printed as a character.
      EXPECT_EQ(bad.nextLocation, 0x0200) << faulty << " pass " << int{pass};
      EXPECT_TRUE(bad.bytes.empty()) << faulty;
    }
  }
}

// Keeps one runner with three register names defined, which the single-statement helper behind
// ExpectCases offers no way to set up.
class RegisterEquateTest : public ::testing::Test {
 protected:
  // The names are defined in pass 1 and must survive the switch to pass 3, where the statements
  // are checked. The ASSERTs stop a test whose definitions failed, since its rows would then
  // report misleading errors.
  void SetUp() override {
    runner_.SetPass(1);
    ASSERT_EQ(runner_.Run("COUNT EQU R3").letter, ' ');
    ASSERT_EQ(runner_.Run("PTR EQU R1").letter, ' ');
    ASSERT_EQ(runner_.Run("HIGHREG EQU R7").letter, ' ');
    runner_.SetPass(3);
  }
  // Each statement on its own, as the first of a pass 3 at `location`.
  testing::LineResult Run(std::string_view text, std::uint16_t location = 0x0100) {
    // Setting the pass and location anew keeps rows independent, so `$` is the same address in
    // each and the definitions from SetUp stay in force.
    runner_.SetPass(3);
    runner_.SetLocation(location);
    return runner_.Run(" " + std::string(text));
  }
  testing::StatementRunner runner_;
};

// An equated name must behave like the register itself. COUNT is R3, so MOV 30H,COUNT is 88H + 3 =
// 8BH and CJNE COUNT,#1 is B8H + 3 = BBH. The limits apply as well: @PTR works as @R1, while
// @COUNT fails as @R3. Where a number, bit or address is wanted, the name is S.
TEST_F(RegisterEquateTest, EquatedNamesArriveAsRegisters) {
  struct Row {
    std::string_view text;
    Bytes bytes;
    char letter;
  };
  const std::vector<Row> rows = {
      {"MOV A,COUNT",      {0xEB},             ' '},
      {"INC COUNT",        {0x0B},             ' '},
      {"DEC HIGHREG",      {0x1F},             ' '},
      {"MOV COUNT,#5",     {0x7B, 0x05},       ' '},
      {"MOV COUNT,A",      {0xFB},             ' '},
      {"MOV 30H,COUNT",    {0x8B, 0x30},       ' '},
      {"MOV COUNT,30H",    {0xAB, 0x30},       ' '},
      {"MOV A,@PTR",       {0xE7},             ' '},
      {"MOV A,@COUNT",     {},                 'S'},
      {"ADD A,COUNT",      {0x2B},             ' '},
      {"XCH A,HIGHREG",    {0xCF},             ' '},
      {"DJNZ COUNT,$",     {0xDB, 0xFE},       ' '},
      {"CJNE COUNT,#1,$",  {0xBB, 0x01, 0xFD}, ' '},
      {"CJNE A,COUNT,$",   {},                 'S'},
      {"CJNE R1,COUNT,$",  {},                 'S'},
      {"PUSH COUNT",       {},                 'S'},
      {"CLR COUNT",        {},                 'S'},
      {"SJMP COUNT",       {},                 'S'},
      {"MOV A,#COUNT",     {},                 'S'},  // a register is no number
      {"MOV DPTR,#COUNT",  {},                 'S'},
      {"MOV A,#HIGH(COUNT)", {},               'S'},
      {"MOV A,#.LOW.COUNT", {},                'S'},
      {"ANL C,/COUNT",     {},                 'S'},
  };
  for (const Row& row : rows) {
    const testing::LineResult result = Run(row.text);
    EXPECT_EQ(result.bytes, row.bytes) << row.text;
    EXPECT_EQ(result.letter, row.letter) << row.text;
  }
}

// A number is never a register: 8000H..8007H are numbers like any other
// (a direct address above FFH is V, as always).
TEST(RegisterValueTest, Values8000To8007AreNumbers) {
  // As bytes these values get V because the high byte is 80H, neither 00H nor FFH; INC 8007H stays
  // a direct access and does not turn into INC R7. As 16-bit jump targets they are fine, and AJMP
  // fails merely because 8000H lies in another block than 0102H.
  ExpectCases({
      {"MOV A,#8003H",   {0x74, 0x03},       'V'},
      {"MOV A,8003H",    {0xE5, 0x03},       'V'},
      {"MOV A,#8008H",   {0x74, 0x08},       'V'},
      {"MOV 8001H,A",    {0xF5, 0x01},       'V'},
      {"MOV 8001H,#2",   {0x75, 0x01, 0x02}, 'V'},
      {"INC 8007H",      {0x05, 0x07},       'V'},
      {"DJNZ 8002H,$",   {0xD5, 0x02, 0xFD}, 'V'},
      {"PUSH 8000H",     {0xC0, 0x00},       'V'},
      {"LJMP 8000H",     {0x02, 0x80, 0x00}, ' '},
      {"LCALL 8000H+3",  {0x12, 0x80, 0x03}, ' '},
      {"AJMP 8000H",     {0x01, 0x00},       'R'},
  });
}

// A forward reference counts as 0 in pass 1: 8000H plus it is still a
// number there, so the jump keeps its size and the labels their places.
TEST(RegisterValueTest, AForwardReferenceBeside8000HStaysANumberInEveryPass) {
  // LJMP takes 0000H to 0002H, so FWD is 0003H and the target 8003H. Had pass 1 rejected the jump
  // and given it no space, FWD would have been placed at 0000H.
  const testing::AssemblyRun run = testing::Assemble(
      "        ORG 0\r\n        LJMP 8000H+FWD\r\nFWD:    NOP\r\n        END\r\n", ".000");
  EXPECT_EQ(run.status, kExitClean);
  // Both outputs are optional and are dereferenced below, so the test has to stop here if either
  // is absent.
  ASSERT_TRUE(run.prn.has_value() && run.hex.has_value());
  EXPECT_NE(run.prn->find("  0000 028003           LJMP 8000H+FWD"), std::string::npos) << *run.prn;
  EXPECT_NE(run.prn->find("  0003 00       FWD:    NOP"), std::string::npos);
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  // Comparing the whole map also shows that no byte was written at any other address.
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{{0, 0x02}, {1, 0x80}, {2, 0x03}, {3, 0x00}}));
}

// The NOP after the rejected line lands at the same address, and its blank letter shows that the
// error does not carry over to the next statement.
TEST(EmissionTest, RejectedStatementTakesNoSpace) {
  testing::StatementRunner runner;
  runner.SetLocation(0x0100);
  const testing::LineResult bad = runner.Run(" ADD A,@R2");
  EXPECT_EQ(bad.letter, 'S');
  EXPECT_EQ(bad.nextLocation, 0x0100);
  const testing::LineResult nop = runner.Run(" NOP");
  EXPECT_EQ(nop.address, 0x0100);
  EXPECT_EQ(nop.nextLocation, 0x0101);
  EXPECT_EQ(nop.letter, ' ');
}

// An unknown name does not make the form invalid, so both bytes are kept, unlike an S line. The
// count of one shows that working out an offset for the unresolved target adds no second error.
TEST(EmissionTest, JumpToAnUndefinedSymbolCarriesUOnce) {
  testing::StatementRunner runner;
  runner.SetLocation(0x0100);
  const testing::LineResult result = runner.Run(" SJMP NOWHERE");
  EXPECT_EQ(result.letter, 'U');
  EXPECT_EQ(result.bytes.size(), 2u);
  EXPECT_EQ(runner.Context().errors.count, 1);
}

// 130H and 240H are each too large for a byte address, yet the statement shows one letter and
// raises the count by one. The count therefore stands for faulty statements, not for single
// faults.
TEST(EmissionTest, ErrorsAfterTheFirstAreNotCounted) {
  testing::StatementRunner runner;
  const testing::LineResult result = runner.Run(" MOV 130H,240H");  // V twice
  EXPECT_EQ(result.letter, 'V');
  EXPECT_EQ(runner.Context().errors.count, 1);
}

}  // namespace
}  // namespace trevanik
