#!/usr/bin/env python3
"""make_corpus.py - writes the seed corpus of the fuzz targets

Usage: fuzz/make_corpus.py   (writes fuzz/corpus/source_fuzzer/, fuzz/corpus/dialogue_fuzzer/
                              and fuzz/corpus/lsp_fuzzer/)

The source fuzzer's inputs are an options byte and a source (see
source_fuzzer.cpp); the dialogue fuzzer's a flags byte, a capacity byte, a
typed line, key events and a source (see dialogue_fuzzer.cpp); the language
server fuzzer's a flags byte and parts separated by FFH bytes (see
lsp_fuzzer.cpp). The examples in examples/*.H51 join the source corpus as
they are.
"""

import glob
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def lines(*text):
    return ("\r\n".join(text) + "\r\n").encode("latin-1")


INSTRUCTIONS = lines(
    "; every instruction class and operand form",
    "\tORG\t0",
    "START:\tNOP",
    "\tRR\tA", "\tRRC\tA", "\tRL\tA", "\tRLC\tA", "\tSWAP\tA", "\tDA\tA",
    "\tMUL\tAB", "\tDIV\tAB", "\tRET", "\tRETI",
    "\tADD\tA,R3", "\tADD\tA,@R1", "\tADD\tA,#12H", "\tADD\tA,30H",
    "\tADDC\tA,R7", "\tSUBB\tA,#1",
    "\tANL\tA,R0", "\tORL\tA,#0FH", "\tXRL\tA,40H", "\tANL\t20H,A", "\tORL\t20H,#3",
    "\tANL\tC,/ACC.0", "\tORL\tC,P1.2", "\tXRL\tP1,#0FFH",
    "\tINC\tA", "\tINC\tR2", "\tINC\t@R0", "\tINC\t30H", "\tINC\tDPTR",
    "\tDEC\tA", "\tDEC\tR5", "\tDEC\t@R1", "\tDEC\tSP",
    "\tCLR\tA", "\tCLR\tC", "\tCLR\tP1.0", "\tCPL\tA", "\tCPL\tC", "\tCPL\t20H.1",
    "\tSETB\tC", "\tSETB\tEA",
    "\tMOV\tA,R1", "\tMOV\tA,@R0", "\tMOV\tR6,A", "\tMOV\t@R1,A", "\tMOV\tA,#'A'",
    "\tMOV\tA,P2", "\tMOV\t@R0,#5", "\tMOV\t@R1,31H", "\tMOV\tR2,#0", "\tMOV\tR3,32H",
    "\tMOV\t33H,A", "\tMOV\t34H,@R0", "\tMOV\t35H,R4", "\tMOV\t36H,#7", "\tMOV\t30H,40H",
    "\tMOV\tDPTR,#TABLE", "\tMOV\tC,P3.3", "\tMOV\tP1.4,C",
    "\tMOVC\tA,@A+DPTR", "\tMOVC\tA,@A+PC",
    "\tMOVX\tA,@R0", "\tMOVX\tA,@DPTR", "\tMOVX\t@R1,A", "\tMOVX\t@DPTR,A",
    "\tPUSH\tACC", "\tPOP\tPSW",
    "\tXCH\tA,R2", "\tXCH\tA,@R1", "\tXCH\tA,B", "\tXCHD\tA,@R0",
    "NEAR:\tJC\tNEAR", "\tJNC\tNEAR", "\tJZ\tNEAR", "\tJNZ\tNEAR", "\tSJMP\tNEAR",
    "\tJB\tACC.7,NEAR", "\tJNB\tTI,$", "\tJBC\t20H.0,NEAR",
    "\tAJMP\tSTART", "\tACALL\tSTART",
    "\tLJMP\tFAR", "\tLCALL\tFAR", "\tCALL\tFAR",
    "\tDJNZ\tR7,NEAR", "\tDJNZ\t30H,NEAR",
    "\tCJNE\tA,#10H,NEAR", "\tCJNE\tA,30H,NEAR", "\tCJNE\tR2,#3,NEAR", "\tCJNE\t@R1,#4,NEAR",
    "\tJMP\t@A+DPTR", "\tJMP\tFAR",
    "TABLE:\tDB\t1,2,3",
    "FAR:\tRET",
    "\tEND\tSTART",
)

DIRECTIVES = lines(
    "; every directive",
    "CR\tEQU\t0DH",
    "LF\tEQU\t0AH",
    "COUNT\tSET\t1",
    "COUNT\tSET\tCOUNT+1",
    "FLAG\tBIT\t20H.3",
    "VAR\tDATA\t30H",
    "REG\tEQU\tR3",
    "\tORG\t100H",
    "MAIN:\tMOV\tA,REG",
    "\tSETB\tFLAG",
    "\tMOV\tVAR,#COUNT",
    "MSG:\tDB\t'Hello, it''s me',CR,LF,0",
    "\tDB\t-1,255,'A'.OR.20H",
    "WORDS:\tDW\tMAIN,'AB',1234H",
    "BUF:\tDS\t10H",
    "\tIF\tCOUNT-2",
    "\tDB\t'skipped'",
    "\tELSE",
    "\tDB\t'assembled'",
    "\tENDIF",
    "\tIF\t1",
    "\tNOP",
    "\tENDIF",
    "\tEND\tMAIN",
)

EXPRESSIONS = lines(
    "; numbers, characters, operators, the bit selector",
    "A1\tEQU\t0FFFFH",
    "A2\tEQU\t1010B+17Q+17O+99D+99",
    "A3\tEQU\t'a'+''''",
    "A4\tEQU\t1+2*3-(4/2).MOD.3",
    "A5\tEQU\t.HIGH.1234H+.LOW.1234H",
    "A6\tEQU\t.NOT.0.AND.0FH.OR.10H.XOR.3",
    "A7\tEQU\t1.SHL.4.SHR.2",
    "A8\tEQU\t2**3**2",
    "A9\tEQU\t1=1 ",
    "B1\tEQU\t2>1.AND.1",
    "B2\tEQU\t-1.UGT.1",
    "B3\tEQU\t8000H.ULT.1",
    "B4\tEQU\t.RES.5",
    "B5\tEQU\t\\0FF00H",
    "B6\tEQU\t5^2",
    "B7\tEQU\t6&3",
    "B8\tEQU\t(20H+1).5",
    "B9\tEQU\tP1.3",
    "\tMOV\tA,#$+3",
    "\tMOV\tA,#5/0",
    "\tMOV\tA,#((((((((((1))))))))))",
    "\tEND",
)

ERRORS = lines(
    "; one line for every error letter",
    "\tMOV\tA,#UNKNOWN",
    "\tADD\tA,@R2",
    "X\tEQU\t1",
    "X\tEQU\t2",
    "\tDB\t300",
    "\tSJMP\t$+200H",
    "\tMOV\tA,#(1+2",
    "\tMOV\tA,#1#2",
    "\tMOV\tA,#1+1+1+1+1+1+1+1+1+1+1+1",
    "MOV:\tNOP",
    "\tMOV\tA,#5/0",
    "\tAJMP\t1000H",
    "Y\tEQU\tZ",
    "Z\tEQU\t5",
    "\tMOVE\tA,B",
    "\tCJNE\tA,#5",
    "\tMOVC\tA ,@A+DPTR",
    "\tJMP\t@ A+DPTR",
    "\tORG",
    "\tMOV\t30H,#'A'",
    "\tDB\t'open",
    "\tLJMP\t8000H",
    "\tEND",
)

READER = (b"; tabs, a long line, odd characters, lower case\r\n"
          b"lbl:\tmov\ta,#1\t; comment\r\n"
          b"AB\tC\r\n"
          + b"\tDB\t'" + b"x" * 150 + b"'\r\n"
          + b"\tNOP\rX\tNOP\r\n"
          + b"\tNOP\x01\x1a\x80\r\n"
          + b"\tNOP\x00\x7f\r\n"
          + b"\tDB\t'\xe9\xa0'\r\n"
          + b"\tNOP\nNOP\r\n"
          + b"\tEND\r\n\x1a\x1a garbage after the end")

PROGRAM = lines(
    "; a small program of the usual kind",
    "BAUD\tEQU\t0FDH",
    "\tORG\t0",
    "\tLJMP\tINIT",
    "\tORG\t23H",
    "\tLJMP\tSERIAL",
    "\tORG\t30H",
    "INIT:\tMOV\tSP,#60H",
    "\tMOV\tTMOD,#20H",
    "\tMOV\tTH1,#BAUD",
    "\tMOV\tSCON,#50H",
    "\tSETB\tTR1",
    "\tMOV\tDPTR,#TEXT",
    "SEND:\tCLR\tA",
    "\tMOVC\tA,@A+DPTR",
    "\tJZ\tDONE",
    "\tMOV\tSBUF,A",
    "\tJNB\tTI,$",
    "\tCLR\tTI",
    "\tINC\tDPTR",
    "\tSJMP\tSEND",
    "DONE:\tSJMP\tDONE",
    "SERIAL:\tPUSH\tACC",
    "\tPUSH\tPSW",
    "\tJNB\tRI,NORX",
    "\tCLR\tRI",
    "\tMOV\tA,SBUF",
    "\tCJNE\tA,#'q',NORX",
    "\tCPL\tP1.0",
    "NORX:\tPOP\tPSW",
    "\tPOP\tACC",
    "\tRETI",
    "TEXT:\tDB\t'Ready',0DH,0AH,0",
    "\tEND",
)

EXTENSIONS = lines(
    "; the language of real sources",
    "$NOMOD51",
    "$INCLUDE (inc/regs.inc) ; a chip's registers",
    "$TITLE(extensions) NOPAGING",
    "ACC\tDATA\t0E0H",
    "PCON\tDATA\t87H",
    "ORG 0",
    "\tLED\tEQU\tP4.1",
    "START:\tMOV A, #HIGH(TEXT) + 1",
    "\tMOV A , #(LOW(TEXT) + 0x10)",
    "\tMOVC A , @A + DPTR",
    "\tJMP @A + DPTR",
    "\tCJNE A, #',', START",
    "\tSETB\tFLAG",
    "$INCLUDE(inc/code.inc)",
    "$INCLUDE(self.inc)",
    "$INCLUDE(missing.inc)",
    "$NOLIST",
    "\tMOV\tA,#300",
    "\tNOP",
    "$LIST",
    "TEXT:\tDB \"it's\", 'say \"hi\"', 0",
    "\tDW \"AB\", 1234H + 'A'",
    "\tIF 1",
    "\tIF 0",
    "\tNOP",
    "\tELSE",
    "\tDB 2",
    "\tENDIF",
    "\tENDIF",
    "\tORG 0FFFEH",
    "\tDB 1,2,3",
    "END",
)
VARIANTS = lines(
    "; conditional variants, forms the 8051 does not have, the top of memory",
    "\tIF\tFAST",
    "WAIT:\tNOP",
    "TICKS\tEQU\t1",
    "\tELSE",
    "WAIT:\tNOP",
    "\tNOP",
    "TICKS\tEQU\t2",
    "$INCLUDE(missing.inc)",
    "\tIF\t1",
    "\tLJMP\tNOWHERE",
    "\tENDIF",
    "\tENDIF",
    "\tLCALL\tWAIT",
    "\tDB\t'\t',TICKS,E0",
    "\tMOV\tA,#'\t'\t; a tab\tin quotes",
    "\tMOV\tC,#1", "\tINC\tC", "\tJMP\tA", "\tMOV\tC,/P1.0", "\tMOV\tA,@30H",
    "\tADD\tA,20H.1", "\tCJNE\tR7,30H,WAIT", "\tCJNE\tA,#1,WAIT,WAIT", "\tRET\tA",
    "\tMOV\tA,#REG", "\tMOV\tA,#HIGH(REG)", "PTR\tEQU\t@R1", "N\tBIT\tR3",
    "REG\tEQU\tR3",
    *["E%d\tEQU\tE%d" % (i, i + 1) for i in range(20)],
    "E20\tEQU\t5",
    "FAST\tEQU\t1",
    "\tORG\t0FFFDH",
    "\tLJMP\t1234H",
    "\tMOV\tA,#1",
    "\tORG\t0FFF0H",
    "\tDS\t10H",
    "\tDB\t5",
    "\tEND",
)
INCLUDED_END = lines("\tNOP", "$INCLUDE(last.inc)", "\tNOP")
INCLUDES = lines(
    "; several files on one control line, in the order written",
    "$INCLUDE(inc/regs.inc) INCLUDE(inc/code.inc)",
    "$include (INC/MORE.INC)  INCLUDE(inc/more.inc) INCLUDE(missing.inc) INCLUDE(self.inc)",
    "$INCLUDE(prog.h51) INCLUDE(inc/../inc/more.inc)",
    "$INCLUDE(prog.prn) INCLUDE(prog.hex)",
    "\tNOP",
    "$INCLUDE(inc/more.inc) INCLUDE(last.inc) INCLUDE(inc/regs.inc)",
    "\tDB\t2",
)
NO_END = lines("\tNOP", "\tNOP")
END_CHANGES = lines("\tEND\tX", "X\tEQU\t8003H")
PHASE = lines("\tORG\tX", "\tNOP", "X\tEQU\tY", "Y\tEQU\t10H", "\tEND")

SOURCES = {
    "instructions": INSTRUCTIONS, "directives": DIRECTIVES, "expressions": EXPRESSIONS,
    "errors": ERRORS, "reader": READER, "program": PROGRAM, "no_end": NO_END,
    "end_changes": END_CHANGES, "phase": PHASE, "extensions": EXTENSIONS, "included_end": INCLUDED_END,
    "includes": INCLUDES,
    "variants": VARIANTS,
}


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    # Options byte: bit 0 no HEX, bits 1..2 listing to 0/Z/X/Y, bit 3 batch.
    for i, (name, source) in enumerate(sorted(SOURCES.items())):
        write("source_fuzzer", name, bytes([i & 0x0F]) + source)
    write("source_fuzzer", "program_batch_console", bytes([0x0C]) + PROGRAM)
    write("source_fuzzer", "errors_nowhere", bytes([0x03]) + ERRORS)
    for path in sorted(glob.glob(os.path.join(HERE, "..", "examples", "*.H51"))):
        with open(path, "rb") as f:
            write("source_fuzzer", "example_" + os.path.basename(path).lower(), b"\x00" + f.read())

    def dialogue(flags, capacity, typed, keys, source=b""):
        data = bytes([flags, capacity]) + typed + b"\n" + bytes([len(keys)])
        for polls, key in keys:
            data += struct.pack("<HB", polls, key)
        return data + source

    write("dialogue_fuzzer", "plain", dialogue(0, 0, b"prog", []))
    write("dialogue_fuzzer", "console", dialogue(0, 0, b"PROG.00X", []))
    write("dialogue_fuzzer", "printer_faulty", dialogue(1, 0, b"PROG.A0Y", []))
    write("dialogue_fuzzer", "no_end", dialogue(2, 0, b"PROG.0BZ", []))
    write("dialogue_fuzzer", "control_c_pass2", dialogue(0, 0, b"PROG", [(3, 3)]))
    write("dialogue_fuzzer", "control_c_pass3", dialogue(0, 0, b"PROG.0Z0", [(40, 3)]))
    write("dialogue_fuzzer", "control_c_listing", dialogue(0, 0, b"PROG.00X", [(600, 3)]))
    write("dialogue_fuzzer", "control_s", dialogue(0, 0, b"PROG", [(50, 19), (51, 65), (90, 7)]))
    write("dialogue_fuzzer", "backspace", dialogue(0, 0, b"PROGX\x08.0\x08\x08.00", []))
    write("dialogue_fuzzer", "bad_name", dialogue(0, 0, b"NINECHARS", []))
    write("dialogue_fuzzer", "no_source", dialogue(0, 0, b"NOTHERE", []))
    write("dialogue_fuzzer", "read_only", dialogue(0, 0, b"PROG.0C0", []))
    write("dialogue_fuzzer", "missing_drive", dialogue(0, 0, b"PROG.00D", []))
    write("dialogue_fuzzer", "disk_full", dialogue(8, 2, b"PROG", []))
    write("dialogue_fuzzer", "batch", dialogue(4, 0, b"PROG.A00", []))
    write("dialogue_fuzzer", "own_source", dialogue(3, 0, b"PROG.00X", [(20, 19)], PROGRAM))
    lsp_seeds()


def lsp_message(method, params=None, id=None):
    message = {"jsonrpc": "2.0", "method": method}
    if id is not None:
        message["id"] = id
    if params is not None:
        message["params"] = params
    return json.dumps(message, ensure_ascii=False).encode("utf-8")


def lsp_framed(body):
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def lsp_change(uri, version, *changes):
    events = []
    for change in changes:
        if len(change) == 1:
            events.append({"text": change[0]})
        else:
            (l1, c1, l2, c2), text = change
            events.append({"range": {"start": {"line": l1, "character": c1}, "end": {"line": l2, "character": c2}},
                           "text": text})
    return lsp_message("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                  "contentChanges": events})


def lsp_seeds():
    uri = "file:///work/prog.h51"
    initialize = lsp_message("initialize", {"processId": None, "capabilities": {}}, 1)
    initialize_utf8 = lsp_message("initialize", {"capabilities": {"general": {"positionEncodings": ["utf-8", "utf-16"]}}}, 1)
    opened = lsp_message("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "trevanik", "version": 1,
                                                                   "text": "\tMOV\tA,#1\r\n\tEND\r\n"}})
    session = [
        initialize, lsp_message("initialized", {}), opened,
        lsp_change(uri, 2, ((0, 8, 0, 9), "2")),
        lsp_change(uri, 3, ((1, 0, 1, 0), "L: NOP ; \u00e4\U0001F600\r"), ((0, 0, 0, 1), "")),
        lsp_change(uri, 4, ("\tORG\t0\n\tEND\n",)),
        lsp_change(uri, 5, ((0, 99, 9, 0), "x"), ((1, 0, 0, 0), "reversed")),
        lsp_message("textDocument/didSave", {"textDocument": {"uri": uri}, "text": "\tNOP\r\n"}),
        lsp_message("$/cancelRequest", {"id": 1}),
        lsp_message("textDocument/hover", {"textDocument": {"uri": uri}, "position": {"line": 0, "character": 1}}, 2),
        lsp_message("textDocument/didClose", {"textDocument": {"uri": uri}}),
        lsp_message("shutdown", None, 3),
        lsp_message("exit"),
    ]
    unicode = [
        initialize_utf8,
        lsp_message("textDocument/didOpen", {"textDocument": {"uri": "untitled:1", "languageId": "trevanik",
                                                              "version": 1, "text": "DB '\U0001F600\u20ac'\r\n"}}),
        lsp_change("untitled:1", 2, ((0, 5, 0, 6), "!"), ((0, 4, 0, 8), "")),
    ]
    faults = [
        b"{", b"[]", b"42", b'{"jsonrpc":"2.0","id":1.5,"method":"x"}', b'{"id":1,"method":"shutdown"}',
        b'{"jsonrpc":"2.0","id":1}', b'{"jsonrpc":"2.0","id":1,"method":7}',
        b'{"jsonrpc":"2.0","id":1,"method":"initialize","params":[]}', initialize, initialize,
        b'{"jsonrpc":"2.0","id":5,"result":null}',
        lsp_message("textDocument/didOpen", {"textDocument": 1}),
    ]
    # Flags: bit 0 the parts are bodies framed by the harness, bit 1 one chunk.
    write("lsp_fuzzer", "session", b"\x01" + b"\xff".join(session))
    write("lsp_fuzzer", "session_one_chunk", b"\x03" + b"\xff".join(session))
    write("lsp_fuzzer", "unicode", b"\x01" + b"\xff".join(unicode))
    write("lsp_fuzzer", "faults", b"\x01" + b"\xff".join(faults))
    raw = b"".join(lsp_framed(body) for body in session[:4])
    write("lsp_fuzzer", "raw_split", b"\x00" + raw[:30] + b"\xff" + raw[30:77] + b"\xff" + raw[77:])
    write("lsp_fuzzer", "raw_framing_errors", b"\x00" + b"Content-Type: x\r\n\r\n{}" + lsp_framed(initialize) +
          b"Content-Length: -1\r\n\r\ncontent-length: 2\r\nX: y\r\n\r\n{}" + lsp_framed(b"") +
          b"Content-Length: 99")
    write("lsp_fuzzer", "output_fails", b"\x05" + b"\xff".join(session))

    # Fault byte: bits 0..2 the fault (none, failed read, short read, failed
    # write, full disk, failed create, failed commit, signal), bit 3 batch,
    # bits 4..5 listing to 0/Z/X/Y, bit 6 no HEX; then the call, low first.
    def fault(flags, call, source):
        return bytes([flags]) + struct.pack("<H", call) + source

    faults = [("none", 0, 0), ("read", 1, 9), ("short_read", 2, 4), ("write", 3, 2), ("disk", 4, 1),
              ("create", 5, 2), ("commit", 6, 1), ("commit_hex", 6, 2), ("signal", 7, 30)]
    for name, kind, call in faults:
        write("fault_fuzzer", name, fault(kind | 8, call, PROGRAM))
    write("fault_fuzzer", "includes_read", fault(1, 3, INCLUDES))
    write("fault_fuzzer", "includes_signal_console", fault(7 | 0x20, 12, INCLUDES))
    write("fault_fuzzer", "extensions_printer_short", fault(2 | 0x30, 2, EXTENSIONS))
    write("fault_fuzzer", "phase_commit", fault(6, 1, PHASE))


if __name__ == "__main__":
    main()
