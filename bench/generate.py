#!/usr/bin/env python3
"""generate.py - writes one large 8051 program twice: for TREVANIK and for as31

Usage: generate.py LINES OUTDIR [--name NAME] [--seed N] [--dense]

Writes OUTDIR/NAME.H51 (TREVANIK: labels in column 1, radix letters, .HIGH.,
EQU/BIT/DATA, DB '...', CR LF line ends) and OUTDIR/NAME.asm (as31: .org,
.equ, .flag, .db "...", 0x numbers). Both files have exactly LINES lines, one
for one, and assemble into the same memory image.

The program is a run of units, each a documented routine with its constants,
some with a data table: comment blocks, blank lines, EQU/BIT/DATA lines,
labels with and without colons, every instruction class, forward and backward
references (calls, jumps, table addresses, DW items). The generator lays out
every address itself, so relative jumps stay within reach, AJMP/ACALL stay in
their 2 KB block, and no value a register could stand for (8000H..8007H) is
ever written. The mix is the same for every size; it yields about 0.3 object
bytes per line, so 200,000 lines still fit in 64 KB.

With --dense the program is statement-dense, as real programs are: no
comment-only and no blank lines, fewer constants and longer routines per
unit, more tables (about 1.5 object bytes per line, so some 40,000 lines
fit in 64 KB).
"""

import argparse
import os
import random
import sys

CODE_START = 0x0100
GAP_LOW, GAP_HIGH = 0x7F00, 0x8010   # no label near 8000H..8007H
CODE_LIMIT = 0xFF00

# The two kinds of program: the lines of each sort in one unit (ranges as
# randrange takes them), the chance of a data table, and the lines a unit
# may take at most (the room kept for the last one).
MIXES = {
    # kind        doc lines  constants  routine body  table  unit room
    "comments": ((14, 36),   (12, 32),  (4, 12),      0.15,  260),
    "dense":    (None,       (3, 10),   (10, 30),     0.3,   80),
}

WORDS = ("buffer receive transmit checksum counter timer serial port value table "
         "pointer index status flag byte word result carry digit keypad display "
         "segment scan delay loop limit sample filter average sensor motor step "
         "phase queue head tail length packet header frame retry error state "
         "mode clock tick second minute hour alarm battery voltage level").split()

PREDEFINED_BYTES = ("ACC", "B", "PSW", "SP", "DPL", "DPH", "P0", "P1", "P2", "P3",
                    "TCON", "TMOD", "TH0", "TL0", "TH1", "TL1", "SCON", "SBUF", "IE", "IP")
PREDEFINED_BITS = ("TI", "RI", "TR0", "TR1", "EA", "ES", "ET0", "ET1", "EX0", "CY",
                   "F0", "OV", "RS0", "RS1", "REN", "IT0", "TF0", "TF1", "INT0", "T1")
BIT_BYTES = ("ACC", "P1", "P3", "PSW", "B")


# ---------------------------------------------------------------- expressions

class Num:
    def __init__(self, value, style):
        self.value, self.style = value, style

    def trevanik(self):
        v = self.value
        if self.style == "hex":
            digits = "%X" % v
            return ("0" + digits if digits[0] in "ABCDEF" else digits) + "H"
        if self.style == "bin" and v < 256:
            return format(v, "b") + "B"
        if self.style == "oct":
            return format(v, "o") + ("Q" if v % 2 else "O")
        if self.style == "decd":
            return "%dD" % v
        return "%d" % v

    def as31(self):
        return "0x%X" % self.value if self.style == "hex" else "%d" % self.value


class Sym:
    def __init__(self, name, value):
        self.name, self.value = name, value

    def trevanik(self):
        return self.name

    def as31(self):
        return self.name


class Here:
    """The address of the current statement."""

    def __init__(self, value):
        self.value = value

    def trevanik(self):
        return "$"

    def as31(self):
        return "*"


# (TREVANIK spelling, precedence, as31 spelling, function); as31 gets every
# inner operation in brackets, TREVANIK only where precedence asks for them.
OPERATORS = {
    "+": ("+", 4, "+", lambda a, b: a + b),
    "-": ("-", 4, "-", lambda a, b: a - b),
    "*": ("*", 5, "*", lambda a, b: a * b),
    "/": ("/", 5, "/", lambda a, b: a // b),
    "mod": (".MOD.", 5, "%", lambda a, b: a % b),
    "and": ("&", 3, "&", lambda a, b: a & b),
    "or": (".OR.", 2, "|", lambda a, b: a | b),
}


class Bin:
    def __init__(self, op, left, right):
        self.op, self.left, self.right = op, left, right
        self.value = OPERATORS[op][3](left.value, right.value)

    def prec(self):
        return OPERATORS[self.op][1]

    def trevanik(self):
        text, prec, _, _ = OPERATORS[self.op]
        left = self.left.trevanik()
        if isinstance(self.left, Bin) and self.left.prec() < prec:
            left = "(" + left + ")"
        right = self.right.trevanik()
        if isinstance(self.right, Bin) and self.right.prec() <= prec:
            right = "(" + right + ")"
        return left + text + right

    def as31(self):
        _, _, text, _ = OPERATORS[self.op]
        left = self.left.as31()
        if isinstance(self.left, Bin):
            left = "(" + left + ")"
        right = self.right.as31()
        if isinstance(self.right, Bin):
            right = "(" + right + ")"
        return left + text + right


class Shift:
    """x.SHL.n / x.SHR.n; as31 has no shifts and multiplies or divides."""

    def __init__(self, left, count, leftward):
        self.left, self.count, self.leftward = left, count, leftward
        self.value = left.value << count if leftward else left.value >> count

    def prec(self):
        return 5

    def trevanik(self):
        return "%s.%s.%d" % (self.left.trevanik(), "SHL" if self.leftward else "SHR", self.count)

    def as31(self):
        return "(%s%s%d)" % (self.left.as31(), "*" if self.leftward else "/", 1 << self.count)


class ByteOf:
    """.HIGH.x / .LOW.x"""

    def __init__(self, inner, high):
        self.inner, self.high = inner, high

    @property
    def value(self):
        return (self.inner.value >> 8) & 0xFF if self.high else self.inner.value & 0xFF

    def trevanik(self):
        return (".HIGH." if self.high else ".LOW.") + self.inner.trevanik()

    def as31(self):
        return "(%s/256)" % self.inner.as31() if self.high else "(%s&255)" % self.inner.as31()


class BitOf:
    """byte.n: a bit of a bit-addressable byte."""

    def __init__(self, byte, bit):
        self.byte, self.bit = byte, bit
        low = byte.value & 0xFF
        self.value = (low - 0x20) * 8 + bit if low < 0x30 else low + bit

    def trevanik(self):
        return "%s.%d" % (self.byte.trevanik(), self.bit)

    def as31(self):
        return "%s.%d" % (self.byte.as31(), self.bit)


class Late:
    """A label whose address is known only after layout."""

    def __init__(self, program, name):
        self.program, self.name = program, name

    @property
    def value(self):
        return self.program.labels[self.name]

    def trevanik(self):
        return self.name

    def as31(self):
        return self.name


def safe(value):
    return 0 <= value <= 0xFFFF and not 0x8000 <= value <= 0x8007


# ------------------------------------------------------------------ the model

class Line:
    """One source line, rendered for each assembler at the end."""

    def __init__(self, label=None, colon=True, mnemonic=None, operands=(),
                 comment=None, size=0, a31_mnemonic=None, a31_label=True, text=None):
        self.label, self.colon, self.mnemonic = label, colon, mnemonic
        self.operands, self.comment, self.size = list(operands), comment, size
        self.a31_mnemonic, self.a31_label, self.text = a31_mnemonic, a31_label, text
        self.lower = False
        self.address = 0


class Operand:
    """An operand: a register, a prefix and an expression, or a fixed text."""

    def __init__(self, expr=None, prefix="", fixed=None, a31_fixed=None):
        self.expr, self.prefix, self.fixed = expr, prefix, fixed
        self.a31_fixed = a31_fixed if a31_fixed is not None else fixed

    def trevanik(self):
        return self.fixed if self.fixed is not None else self.prefix + self.expr.trevanik()

    def as31(self):
        if self.a31_fixed is not None:
            quoted = "'" in self.a31_fixed or '"' in self.a31_fixed
            return self.a31_fixed if quoted else self.a31_fixed.lower()
        return self.prefix + self.expr.as31()


def reg(text):
    return Operand(fixed=text)


class Program:
    def __init__(self, lines_wanted, seed, dense=False):
        self.rng = random.Random(seed)
        self.dense = dense
        self.doc_lines, self.constant_lines, self.body_lines, self.table_chance, self.unit_room = \
            MIXES["dense" if dense else "comments"]
        self.lines_wanted = lines_wanted
        self.lines = []
        self.labels = {}
        self.location = 0
        self.functions = []        # (name, address) in order of definition
        self.wanted_functions = set()
        self.byte_consts = []      # Sym with values 0..255
        self.word_consts = []      # Sym with 16-bit values
        self.data_vars = []        # Sym, internal RAM bytes
        self.bit_vars = []         # Sym, bit addresses
        self.checks = []           # (line, test) run after layout

    # -- helpers
    def add(self, line):
        line.address = self.location
        if line.label is not None and line.mnemonic not in ("EQU", "BIT", "DATA"):
            self.labels[line.label] = self.location
        self.location += line.size
        self.lines.append(line)
        return line

    def comment(self, text):
        if not self.dense:
            self.add(Line(text=";" + text))

    def blank(self):
        if not self.dense:
            self.add(Line(text=""))

    def lines_left(self):
        return self.lines_wanted - len(self.lines)

    def org(self, address):
        self.add(Line(mnemonic="ORG", operands=[Operand(Num(address, "hex"))], a31_mnemonic=".org",
                      comment=None))
        self.location = address
        self.lines[-1].address = address

    def words(self, n):
        return " ".join(self.rng.choice(WORDS) for _ in range(n))

    def number(self, value):
        r = self.rng.random()
        style = "hex" if r < 0.55 else "dec" if r < 0.8 else "decd" if r < 0.85 else "oct" if r < 0.9 else "bin"
        return Num(value, style)

    def byte_value(self):
        """A byte expression: a number, a constant or a small sum."""
        r = self.rng.random()
        if r < 0.45 or not self.byte_consts:
            return self.number(self.rng.randrange(256))
        k = self.rng.choice(self.byte_consts)
        if r < 0.8:
            return k
        extra = self.rng.randrange(0, 256 - k.value) if k.value < 255 else 0
        return Bin("+", k, self.number(extra)) if extra else k

    def direct(self):
        r = self.rng.random()
        if r < 0.4 and self.data_vars:
            return self.rng.choice(self.data_vars)
        if r < 0.6:
            return Sym(self.rng.choice(PREDEFINED_BYTES), 0)
        return Num(self.rng.randrange(0x30, 0x80), "hex")

    def bit(self):
        r = self.rng.random()
        if r < 0.35 and self.bit_vars:
            return self.rng.choice(self.bit_vars)
        if r < 0.6:
            return Sym(self.rng.choice(PREDEFINED_BITS), 0)
        if r < 0.8:
            return BitOf(Sym(self.rng.choice(BIT_BYTES), 0x90), self.rng.randrange(8))
        return BitOf(Num(self.rng.randrange(0x20, 0x30), "hex"), self.rng.randrange(8))

    def constant_expr(self, limit):
        """An expression over earlier constants with a value in 0..limit."""
        rng = self.rng
        pool = self.byte_consts if limit < 256 else self.word_consts + self.byte_consts
        for _ in range(20):
            kind = rng.random()
            if kind < 0.35 or not pool:
                e = self.number(rng.randrange(limit + 1))
            elif kind < 0.55:
                e = Bin(rng.choice("+-"), rng.choice(pool), self.number(rng.randrange(1, 64)))
            elif kind < 0.65:
                e = Bin(rng.choice(["*", "/", "mod"]), rng.choice(pool), self.number(rng.randrange(1, 9)))
            elif kind < 0.72:
                e = Shift(rng.choice(pool), rng.randrange(1, 4), rng.random() < 0.5)
            elif kind < 0.8:
                e = Bin(rng.choice(["and", "or"]), rng.choice(pool), self.number(rng.randrange(256)))
            elif kind < 0.9:
                inner = Bin(rng.choice("+-"), rng.choice(pool), self.number(rng.randrange(1, 32)))
                e = Bin(rng.choice(["*", "and"]), inner, self.number(rng.randrange(1, 16)))
            else:
                inner = Bin("*", rng.choice(pool), self.number(rng.randrange(1, 4)))
                e = Bin("+", self.number(rng.randrange(1, 16)), inner)
            ok = safe(e.value) and e.value <= limit
            if isinstance(e, Bin) and isinstance(e.left, Bin):
                ok = ok and 0 <= e.left.value <= 0xFFFF
            if isinstance(e, Bin) and isinstance(e.right, Bin):
                ok = ok and 0 <= e.right.value <= 0xFFFF
            if ok:
                return e
        return self.number(rng.randrange(limit + 1))

    # -- sections
    def header(self):
        self.comment("=" * 66)
        self.comment(" Generated benchmark program: %d lines" % self.lines_wanted)
        self.comment(" Routines, constants and tables of a made-up controller.")
        self.comment("=" * 66)
        self.blank()
        self.add(Line(mnemonic="ORG", operands=[Operand(Num(0, "hex"))], a31_mnemonic=".org"))
        self.instruction("LJMP", [Operand(Sym("FN_00000", 0))], 3, "reset")
        self.want(0)
        self.org(0x0003)
        self.instruction("RETI", [], 1, "external interrupt 0 unused")
        self.org(0x000B)
        self.instruction("LJMP", [Operand(Sym("FN_00001", 0))], 3, "timer 0")
        self.want(1)
        self.org(0x0023)
        self.instruction("RETI", [], 1)
        self.blank()
        self.org(CODE_START)

    def want(self, index):
        self.wanted_functions.add(index)

    def instruction(self, mnemonic, operands, size, comment=None, label=None, colon=True,
                    a31_mnemonic=None):
        line = Line(label=label, colon=colon, mnemonic=mnemonic, operands=operands,
                    comment=comment, size=size, a31_mnemonic=a31_mnemonic)
        line.lower = self.rng.random() < 0.08
        return self.add(line)

    def constants(self, unit, count):
        rng = self.rng
        for i in range(count):
            r = rng.random()
            if r < 0.12:
                name = "F%05d_%d" % (unit, i)
                e = BitOf(Num(rng.randrange(0x20, 0x30), "hex"), rng.randrange(8))
                line = Line(label=name, colon=False, mnemonic="BIT", operands=[Operand(e)],
                            a31_mnemonic=".flag", comment=self.maybe_comment(0.5))
                self.bit_vars.append(Sym(name, e.value))
            elif r < 0.24:
                name = "V%05d_%d" % (unit, i)
                e = Num(rng.randrange(0x30, 0x80), "hex")
                line = Line(label=name, colon=False, mnemonic="DATA", operands=[Operand(e)],
                            a31_mnemonic=".equ", comment=self.maybe_comment(0.5))
                self.data_vars.append(Sym(name, e.value))
            else:
                name = "K%05d_%d" % (unit, i)
                word = rng.random() < 0.3
                e = self.constant_expr(0xFFFF if word else 0xFF)
                line = Line(label=name, colon=False, mnemonic="EQU", operands=[Operand(e)],
                            a31_mnemonic=".equ", comment=self.maybe_comment(0.6))
                (self.byte_consts if e.value < 256 else self.word_consts).append(Sym(name, e.value))
            self.add(line)
        for pool in (self.byte_consts, self.word_consts, self.data_vars, self.bit_vars):
            del pool[:-200]   # keep referring to recent ones, as real code does

    def maybe_comment(self, chance):
        return self.words(self.rng.randrange(2, 7)) if self.rng.random() < chance else None

    def doc(self, unit, name, count):
        self.comment("-" * 60)
        self.comment(" %s - %s" % (name, self.words(self.rng.randrange(3, 8))))
        for _ in range(max(0, count - 3)):
            r = self.rng.random()
            if r < 0.15:
                self.comment("")
            elif r < 0.3:
                self.comment("   in:  R%d = %s" % (self.rng.randrange(8), self.words(3)))
            else:
                self.comment(" " + self.words(self.rng.randrange(4, 11)))
        self.comment("-" * 60)

    def routine(self, unit, name, table):
        """The body of one routine; answers the number of lines written."""
        rng = self.rng
        body = rng.randrange(*self.body_lines)
        local_count = rng.randrange(1, 4)
        locals_ = ["L%05d_%d" % (unit, i) for i in range(local_count)]
        spots = sorted(rng.sample(range(body), local_count))
        style = rng.random()
        start = len(self.lines)
        if style < 0.2:
            self.add(Line(label=name, colon=True))        # label alone on its line
            first_label = None
        else:
            first_label = name
        for i in range(body):
            label = first_label if i == 0 else None
            colon = style >= 0.45
            if i in spots:
                if label is not None:
                    self.add(Line(label=label, colon=colon))
                label = locals_[spots.index(i)]
                colon = rng.random() < 0.7
            self.body_instruction(unit, label, colon, locals_, table)
        self.instruction("RETI" if rng.random() < 0.05 else "RET", [], 1)
        return len(self.lines) - start

    def body_instruction(self, unit, label, colon, locals_, table):
        rng = self.rng
        kind = rng.choices(TEMPLATE_NAMES, TEMPLATE_WEIGHTS)[0]
        mnemonic, operands, size, a31 = TEMPLATES[kind](self, unit, locals_, table)
        line = self.instruction(mnemonic, operands, size, self.maybe_comment(0.35), label, colon, a31)
        if mnemonic in ("AJMP", "ACALL"):
            self.checks.append(line)
        return line

    def data_table(self, unit):
        rng = self.rng
        start = "TB_%05d" % unit
        self.add(Line(label=start, colon=rng.random() < 0.5))
        for _ in range(rng.randrange(1, 4)):
            r = rng.random()
            if r < 0.4:
                text = self.words(rng.randrange(1, 4)).capitalize()
                items = [Operand(fixed="'%s'" % text, a31_fixed='"%s"' % text)]
                size = len(text)
                if rng.random() < 0.7:
                    items.append(Operand(Num(0x0D, "hex")))
                    items.append(Operand(Num(0x0A, "hex")))
                    size += 2
                items.append(Operand(Num(0, "dec")))
                size += 1
                self.add(Line(mnemonic="DB", operands=items, size=size, a31_mnemonic=".db",
                              comment=self.maybe_comment(0.3)))
            elif r < 0.7:
                items = [Operand(self.byte_value()) for _ in range(rng.randrange(2, 9))]
                self.add(Line(mnemonic="DB", operands=items, size=len(items), a31_mnemonic=".db",
                              comment=self.maybe_comment(0.3)))
            else:
                items = []
                for _ in range(rng.randrange(1, 5)):
                    pick = rng.random()
                    if pick < 0.5:
                        items.append(Operand(Sym("FN_%05d" % self.function_target(unit), 0)))
                    elif pick < 0.7 and self.word_consts:
                        items.append(Operand(rng.choice(self.word_consts)))
                    else:
                        v = rng.randrange(0x10000)
                        while not safe(v):
                            v = rng.randrange(0x10000)
                        items.append(Operand(Num(v, "hex")))
                self.add(Line(mnemonic="DW", operands=items, size=2 * len(items), a31_mnemonic=".dw",
                              comment=self.maybe_comment(0.3)))
        end = "TE_%05d" % unit
        self.add(Line(label=end, colon=True))
        size_expr = Bin("-", Sym(end, 0), Sym(start, 0))
        size_expr.value = self.labels[end] - self.labels[start]
        self.add(Line(label="SZ_%05d" % unit, colon=False, mnemonic="EQU", operands=[Operand(size_expr)],
                      a31_mnemonic=".equ", comment="table length"))
        self.byte_consts.append(Sym("SZ_%05d" % unit, size_expr.value))

    def function_target(self, unit):
        """A routine to call: an earlier one, or one further down."""
        if self.rng.random() < 0.5 and unit > 2:
            return self.rng.randrange(max(0, unit - 300), unit)
        target = unit + self.rng.randrange(1, 20)
        self.want(target)
        return target

    def unit(self, unit):
        rng = self.rng
        name = "FN_%05d" % unit
        if GAP_LOW - 400 <= self.location < GAP_HIGH:
            self.org(GAP_HIGH)
        if self.location > CODE_LIMIT:
            sys.exit("generate.py: the program does not fit in 64 KB at this size")
        if self.doc_lines:
            self.doc(unit, name, rng.randrange(*self.doc_lines))
        self.blank()
        self.constants(unit, rng.randrange(*self.constant_lines))
        self.blank()
        table = rng.random() < self.table_chance
        self.routine(unit, name, table)
        self.functions.append((name, self.labels[name]))
        if table:
            self.blank()
            self.data_table(unit)
        for _ in range(rng.randrange(2, 6)):
            self.blank()

    def stub(self, index):
        self.add(Line(label="FN_%05d" % index, colon=True))
        self.instruction("RET", [], 1, "not yet written")

    def build(self):
        self.header()
        unit = 0
        while True:
            pending = [i for i in self.wanted_functions if i >= unit]
            if self.lines_left() < self.unit_room + 2 * len(pending) + 1:
                break
            self.unit(unit)
            unit += 1
        for index in sorted(i for i in self.wanted_functions if i >= unit):
            self.stub(index)
        while self.lines_left() > 1:
            if self.dense:
                self.instruction("NOP", [], 1, "filler")
            else:
                self.comment(" end of program " + self.words(3))
        self.add(Line(mnemonic="END", a31_mnemonic=".end"))
        self.resolve()
        return self

    def resolve(self):
        """Turns AJMP and ACALL that would leave their block into SJMP or MOV."""
        for line in self.checks:
            block = (line.address + 2) & 0xF800
            target = line.operands[0].expr
            if line.mnemonic == "AJMP" and (target.value & 0xF800) != block:
                line.mnemonic = "SJMP"
            elif line.mnemonic == "ACALL" and (target.value & 0xF800) != block:
                line.mnemonic = "MOV"
                line.operands = [reg("A"), Operand(self.number(line.address & 0xFF), "#")]
        for name, address in self.labels.items():
            if not safe(address) or GAP_LOW <= address < GAP_HIGH:
                sys.exit("generate.py: label %s at %04XH" % (name, address))


# ------------------------------------------------------------------ templates
# Each answers (mnemonic, operands, size, as31 mnemonic or None).

R = ["R%d" % i for i in range(8)]


def rn(p):
    return reg(p.rng.choice(R))


def ri(p):
    return reg("@R%d" % p.rng.randrange(2))


def imm(p, expr=None):
    return Operand(expr if expr is not None else p.byte_value(), "#")


def local(p, locals_):
    return Operand(Late(p, p.rng.choice(locals_)))


def t_one_byte(p, u, l, t):
    m = p.rng.choice(["NOP", "RR A", "RRC A", "RL A", "RLC A", "SWAP A", "DA A", "MUL AB", "DIV AB"])
    parts = m.split()
    return parts[0], [reg(parts[1])] if len(parts) > 1 else [], 1, None


def t_arith(p, u, l, t):
    m = p.rng.choice(["ADD", "ADDC", "SUBB"])
    r = p.rng.random()
    if r < 0.25:
        return m, [reg("A"), rn(p)], 1, None
    if r < 0.4:
        return m, [reg("A"), ri(p)], 1, None
    if r < 0.75:
        if p.rng.random() < 0.15:
            c = p.rng.choice("0AZa")
            return m, [reg("A"), Operand(fixed="#'%s'" % c)], 2, None
        return m, [reg("A"), imm(p)], 2, None
    return m, [reg("A"), Operand(p.direct())], 2, None


def t_logic(p, u, l, t):
    m = p.rng.choice(["ANL", "ORL", "XRL"])
    r = p.rng.random()
    if r < 0.15:
        return m, [reg("A"), rn(p)], 1, None
    if r < 0.25:
        return m, [reg("A"), ri(p)], 1, None
    if r < 0.45:
        return m, [reg("A"), imm(p)], 2, None
    if r < 0.55:
        return m, [reg("A"), Operand(p.direct())], 2, None
    if r < 0.7:
        return m, [Operand(p.direct()), reg("A")], 2, None
    if r < 0.85 or m == "XRL":
        return m, [Operand(p.direct()), imm(p)], 3, None
    return m, [reg("C"), Operand(p.bit(), p.rng.choice(["", "/"]))], 2, None


def t_incdec(p, u, l, t):
    m = p.rng.choice(["INC", "DEC"])
    r = p.rng.random()
    if r < 0.2:
        return m, [reg("A")], 1, None
    if r < 0.5:
        return m, [rn(p)], 1, None
    if r < 0.65:
        return m, [ri(p)], 1, None
    if r < 0.85 or m == "DEC":
        return m, [Operand(p.direct())], 2, None
    return "INC", [reg("DPTR")], 1, None


def t_bitop(p, u, l, t):
    m = p.rng.choice(["CLR", "CPL", "SETB"])
    r = p.rng.random()
    if r < 0.2 and m != "SETB":
        return m, [reg("A")], 1, None
    if r < 0.4:
        return m, [reg("C")], 1, None
    return m, [Operand(p.bit())], 2, None


def t_mov(p, u, l, t):
    rng = p.rng
    r = rng.random()
    if r < 0.08:
        return "MOV", [reg("A"), rn(p)], 1, None
    if r < 0.14:
        return "MOV", [reg("A"), ri(p)], 1, None
    if r < 0.2:
        return "MOV", [rn(p), reg("A")], 1, None
    if r < 0.24:
        return "MOV", [ri(p), reg("A")], 1, None
    if r < 0.36:
        if rng.random() < 0.1:
            return "MOV", [reg("A"), Operand(fixed="#'%s'" % rng.choice("ABCxyz09"))], 2, None
        return "MOV", [reg("A"), imm(p)], 2, None
    if r < 0.42:
        return "MOV", [reg("A"), Operand(p.direct())], 2, None
    if r < 0.46:
        return "MOV", [ri(p), imm(p)], 2, None
    if r < 0.49:
        return "MOV", [ri(p), Operand(p.direct())], 2, None
    if r < 0.58:
        return "MOV", [rn(p), imm(p)], 2, None
    if r < 0.62:
        return "MOV", [rn(p), Operand(p.direct())], 2, None
    if r < 0.67:
        return "MOV", [Operand(p.direct()), reg("A")], 2, None
    if r < 0.7:
        return "MOV", [Operand(p.direct()), ri(p)], 2, None
    if r < 0.73:
        return "MOV", [Operand(p.direct()), rn(p)], 2, None
    if r < 0.79:
        return "MOV", [Operand(p.direct()), imm(p)], 3, None
    if r < 0.83:
        return "MOV", [Operand(p.direct()), Operand(p.direct())], 3, None
    if r < 0.9:
        if t and rng.random() < 0.5:
            target = Sym("TB_%05d" % u, 0)
        elif p.word_consts and rng.random() < 0.5:
            target = rng.choice(p.word_consts)
        else:
            target = Sym("FN_%05d" % p.function_target(u), 0)
        return "MOV", [reg("DPTR"), Operand(target, "#")], 3, None
    if r < 0.93:
        return "MOV", [reg("C"), Operand(p.bit())], 2, None
    if r < 0.96:
        return "MOV", [Operand(p.bit()), reg("C")], 2, None
    name = "FN_%05d" % p.function_target(u)
    return "MOV", [rn(p), imm(p, ByteOf(Late(p, name), rng.random() < 0.5))], 2, None


def t_movc(p, u, l, t):
    return "MOVC", [reg("A"), reg(p.rng.choice(["@A+DPTR", "@A+PC"]))], 1, None


def t_movx(p, u, l, t):
    r = p.rng.random()
    if r < 0.3:
        return "MOVX", [reg("A"), ri(p)], 1, None
    if r < 0.55:
        return "MOVX", [reg("A"), reg("@DPTR")], 1, None
    if r < 0.8:
        return "MOVX", [ri(p), reg("A")], 1, None
    return "MOVX", [reg("@DPTR"), reg("A")], 1, None


def t_stack(p, u, l, t):
    return p.rng.choice(["PUSH", "POP"]), [Operand(p.direct())], 2, None


def t_xch(p, u, l, t):
    r = p.rng.random()
    if r < 0.35:
        return "XCH", [reg("A"), rn(p)], 1, None
    if r < 0.6:
        return "XCH", [reg("A"), ri(p)], 1, None
    if r < 0.85:
        return "XCH", [reg("A"), Operand(p.direct())], 2, None
    return "XCHD", [reg("A"), ri(p)], 1, None


def t_branch(p, u, l, t):
    rng = p.rng
    if rng.random() < 0.6:
        return rng.choice(["JC", "JNC", "JZ", "JNZ", "SJMP"]), [local(p, l)], 2, None
    return rng.choice(["JB", "JNB", "JBC"]), [Operand(p.bit()), local(p, l)], 3, None


def t_wait(p, u, l, t):
    return "JNB", [Operand(Sym(p.rng.choice(["TI", "RI", "TF0"]), 0)), Operand(Here(0))], 3, None


def t_djnz(p, u, l, t):
    if p.rng.random() < 0.7:
        return "DJNZ", [rn(p), local(p, l)], 2, None
    return "DJNZ", [Operand(p.direct()), local(p, l)], 3, None


def t_cjne(p, u, l, t):
    r = p.rng.random()
    if r < 0.35:
        return "CJNE", [reg("A"), imm(p), local(p, l)], 3, None
    if r < 0.55:
        return "CJNE", [reg("A"), Operand(p.direct()), local(p, l)], 3, None
    if r < 0.85:
        return "CJNE", [rn(p), imm(p), local(p, l)], 3, None
    return "CJNE", [ri(p), imm(p), local(p, l)], 3, None


def t_ajmp(p, u, l, t):
    return "AJMP", [local(p, l)], 2, None


def t_acall(p, u, l, t):
    if not p.functions:
        return "NOP", [], 1, None
    name, _ = p.rng.choice(p.functions[-40:])
    return "ACALL", [Operand(Late(p, name))], 2, None


def t_call(p, u, l, t):
    m = p.rng.choice(["LCALL", "LCALL", "CALL"])
    return m, [Operand(Sym("FN_%05d" % p.function_target(u), 0))], 3, "lcall"


def t_jump(p, u, l, t):
    r = p.rng.random()
    if r < 0.3:
        return "JMP", [reg("@A+DPTR")], 1, None
    if r < 0.6:
        return "JMP", [Operand(Sym("FN_%05d" % p.function_target(u), 0))], 3, "ljmp"
    return "LJMP", [local(p, l)], 3, None


TEMPLATES = {
    "one": t_one_byte, "arith": t_arith, "logic": t_logic, "incdec": t_incdec,
    "bit": t_bitop, "mov": t_mov, "movc": t_movc, "movx": t_movx, "stack": t_stack,
    "xch": t_xch, "branch": t_branch, "wait": t_wait, "djnz": t_djnz, "cjne": t_cjne,
    "ajmp": t_ajmp, "acall": t_acall, "call": t_call, "jump": t_jump,
}
WEIGHTS = {
    "one": 4, "arith": 6, "logic": 6, "incdec": 6, "bit": 6, "mov": 26, "movc": 2,
    "movx": 2, "stack": 3, "xch": 2, "branch": 7, "wait": 1, "djnz": 4, "cjne": 4,
    "ajmp": 2, "acall": 2, "call": 7, "jump": 2,
}
TEMPLATE_NAMES = list(TEMPLATES)
TEMPLATE_WEIGHTS = [WEIGHTS[n] for n in TEMPLATE_NAMES]


# ------------------------------------------------------------------ rendering

def render_trevanik(line, rng):
    if line.text is not None:
        return line.text
    out = ""
    if line.label is not None:
        out = line.label + (":" if line.colon else "")
    if line.mnemonic is not None:
        mnemonic = line.mnemonic
        operands = [o.trevanik() for o in line.operands]
        if line.lower:
            mnemonic = mnemonic.lower()
            operands = [o.lower() if o[0] not in "#'" and "'" not in o else o for o in operands]
        if line.label is not None and len(out) >= 8:
            out += " "
        else:
            out = (out + "\t") if rng.random() < 0.7 else out.ljust(8) if out else " " * 8
        out += mnemonic
        if operands:
            spaced = rng.random() < 0.2 and line.mnemonic != "MOVC"  # MOVC A,@A+PC allows no blank
            out += "\t" + (", " if spaced else ",").join(operands)
    if line.comment:
        out = (out.ljust(40) if len(out) < 40 else out + " ") + "; " + line.comment
    return out


def render_as31(line):
    if line.text is not None:
        return line.text
    out = ""
    if line.label is not None and line.a31_mnemonic not in (".equ", ".flag"):
        out = line.label + ":"
    if line.mnemonic is not None:
        mnemonic = line.a31_mnemonic or line.mnemonic.lower()
        operands = [o.as31() for o in line.operands]
        if line.a31_mnemonic in (".equ", ".flag"):
            operands = [line.label] + operands
        out = out + "\t" + mnemonic
        if operands:
            out += "\t" + ", ".join(operands)
    if line.comment:
        out = (out.expandtabs().ljust(40) if len(out.expandtabs()) < 40 else out + " ") + "; " + line.comment
    return out


def main():
    parser = argparse.ArgumentParser(description="Writes an 8051 benchmark program for TREVANIK and as31.")
    parser.add_argument("lines", type=int)
    parser.add_argument("outdir")
    parser.add_argument("--name", default="BENCH")
    parser.add_argument("--seed", type=int, default=8051)
    parser.add_argument("--dense", action="store_true", help="no comment-only or blank lines")
    args = parser.parse_args()
    if args.lines < 400:
        sys.exit("generate.py: at least 400 lines")
    if len(args.name) > 8:
        sys.exit("generate.py: the name has at most 8 characters")
    program = Program(args.lines, args.seed, args.dense).build()
    assert len(program.lines) == args.lines
    os.makedirs(args.outdir, exist_ok=True)
    style = random.Random(args.seed + 1)
    with open(os.path.join(args.outdir, args.name + ".H51"), "w", newline="") as f:
        for line in program.lines:
            f.write(render_trevanik(line, style) + "\r\n")
    with open(os.path.join(args.outdir, args.name + ".asm"), "w", newline="") as f:
        for line in program.lines:
            f.write(render_as31(line) + "\n")
    code = sum(line.size for line in program.lines)
    print("%s: %d lines, %d labels, %d object bytes, last address %04XH"
          % (args.name, len(program.lines), len(program.labels), code, program.location))


if __name__ == "__main__":
    main()
