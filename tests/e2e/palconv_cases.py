"""palconv's own cases: the conversion seen from outside. Its tables are
unit-tested; these check what only a whole run shows."""

from e2e_harness import ROOT, PALETTE_SIZE, case, check_equal


@case(only="palconv")
def reads_line_ends_and_ctrl_z_as_bytes(t):
    # A text-mode read would turn CR LF into LF and stop at Ctrl-Z (1A).
    # Words 0A0D and 0D1A: fields D, 0, A and A, 1, D.
    t.write("in.bin", b"\x0D\x0A\x1A\x0D")
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    entries = b"\xDE\x00\xBD" + b"\xBD\x00\xDE"
    check_equal(t.read("out.pal"), entries + bytes(PALETTE_SIZE - len(entries)), "palette")


@case(only="palconv")
def converts_the_test_card(t):
    examples = ROOT / "examples"
    t.write("card.bin", (examples / "testcard.bin").read_bytes())
    t.expect(["card.bin", "card.pal"], 0, b"", ["card.bin", "card.pal"])
    check_equal(t.read("card.pal"), (examples / "testcard.pal").read_bytes(), "test card palette")
