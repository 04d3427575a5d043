// predefined_symbols.h - the names of the 8051 (and 8052) special-function registers and bits
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trevanik {

struct PredefinedSymbol {
  std::string_view name;
  std::uint16_t value;
};

// The 8051's names, in table order; every entry starts with the flag byte
// F0H (unreferenced).
inline constexpr std::array<PredefinedSymbol, 65> kPredefinedSymbols{{
    // name    value      what it is
    {"AC",     0xD6},  // bit PSW.6
    {"ACC",    0xE0},  // byte
    {"B",      0xF0},  // byte
    {"CY",     0xD7},  // bit PSW.7
    {"DPH",    0x83},  // byte
    {"DPL",    0x82},  // byte
    {"EA",     0xAF},  // bit IE.7
    {"ES",     0xAC},  // bit IE.4
    {"ET0",    0xA9},  // bit IE.1
    {"ET1",    0xAB},  // bit IE.3
    {"EX0",    0xA8},  // bit IE.0
    {"EX1",    0xAA},  // bit IE.2
    {"F0",     0xD5},  // bit PSW.5
    {"IE",     0xA8},  // byte
    {"IE0",    0x89},  // bit TCON.1
    {"IE1",    0x8B},  // bit TCON.3
    {"IEC",    0xA8},  // byte, address of IE
    {"INT0",   0xB2},  // bit P3.2
    {"INT1",   0xB3},  // bit P3.3
    {"IP",     0xB8},  // byte
    {"IPC",    0xB8},  // byte, address of IP
    {"IT0",    0x88},  // bit TCON.0
    {"IT1",    0x8A},  // bit TCON.2
    {"OV",     0xD2},  // bit PSW.2
    {"P",      0xD0},  // bit PSW.0
    {"P0",     0x80},  // byte
    {"P1",     0x90},  // byte
    {"P2",     0xA0},  // byte
    {"P3",     0xB0},  // byte
    {"PCON",   0x87},  // byte
    {"PS",     0xBC},  // bit IP.4
    {"PSW",    0xD0},  // byte
    {"PT0",    0xB9},  // bit IP.1
    {"PT1",    0xBB},  // bit IP.3
    {"PX0",    0xB8},  // bit IP.0
    {"PX1",    0xBA},  // bit IP.2
    {"RB8",    0x9A},  // bit SCON.2
    {"RD",     0xB7},  // bit P3.7
    {"REN",    0x9C},  // bit SCON.4
    {"RI",     0x98},  // bit SCON.0
    {"RS0",    0xD3},  // bit PSW.3
    {"RS1",    0xD4},  // bit PSW.4
    {"RXD",    0xB0},  // bit P3.0
    {"SBUF",   0x99},  // byte
    {"SCON",   0x98},  // byte
    {"SM0",    0x9F},  // bit SCON.7
    {"SM1",    0x9E},  // bit SCON.6
    {"SM2",    0x9D},  // bit SCON.5
    {"SP",     0x81},  // byte
    {"T0",     0xB4},  // bit P3.4
    {"T1",     0xB5},  // bit P3.5
    {"TB8",    0x9B},  // bit SCON.3
    {"TCON",   0x88},  // byte
    {"TF0",    0x8D},  // bit TCON.5
    {"TF1",    0x8F},  // bit TCON.7
    {"TH0",    0x8C},  // byte
    {"TH1",    0x8D},  // byte
    {"TI",     0x99},  // bit SCON.1
    {"TL0",    0x8A},  // byte
    {"TL1",    0x8B},  // byte
    {"TMOD",   0x89},  // byte
    {"TR0",    0x8C},  // bit TCON.4
    {"TR1",    0x8E},  // bit TCON.6
    {"TXD",    0xB1},  // bit P3.1
    {"WR",     0xB6},  // bit P3.6
}};

// The names the 8052 adds, for timer 2 ($MOD52), in table order.
inline constexpr std::array<PredefinedSymbol, 17> k8052Symbols{{
    // name    value      what it is
    {"CP_RL2", 0xC8},  // bit T2CON.0
    {"C_T2",   0xC9},  // bit T2CON.1
    {"ET2",    0xAD},  // bit IE.5
    {"EXEN2",  0xCB},  // bit T2CON.3
    {"EXF2",   0xCE},  // bit T2CON.6
    {"PT2",    0xBD},  // bit IP.5
    {"RCAP2H", 0xCB},  // byte
    {"RCAP2L", 0xCA},  // byte
    {"RCLK",   0xCD},  // bit T2CON.5
    {"T2",     0x90},  // bit P1.0
    {"T2CON",  0xC8},  // byte
    {"T2EX",   0x91},  // bit P1.1
    {"TCLK",   0xCC},  // bit T2CON.4
    {"TF2",    0xCF},  // bit T2CON.7
    {"TH2",    0xCD},  // byte
    {"TL2",    0xCC},  // byte
    {"TR2",    0xCA},  // bit T2CON.2
}};

// The rows must stand in table order (string_view compares bytes unsigned).
template <std::size_t N>
constexpr bool InTableOrder(const std::array<PredefinedSymbol, N>& table) {
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (!(table[i - 1].name < table[i].name)) return false;
  }
  return true;
}
static_assert(InTableOrder(kPredefinedSymbols) && InTableOrder(k8052Symbols));

}  // namespace trevanik
