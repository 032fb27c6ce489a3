"""The page keeps the user's work: each of the ways it once lost it,
driven as a user would and held fixed. Each check starts from the test
card's file opened at the page's offset and count, with no edit.
"""
from page_case import OFFSET, hex_lines


def edited_line(case):
    return case.by_id("edited").text


def check_patched_holds(case, colours):
    """The patched file is what unpalconv --into makes of `colours`."""
    patched = case.download("patched", "game.bin")
    (case.work / "colours.hex").write_bytes(hex_lines(colours))
    assert patched == case.unpalconv_into("colours.hex"), "the download lost an edit"


def check_view_changes(case):
    """An edit survives a count change and an offset change, which keep
    what was typed; undo reaches it outside the view; the download has it."""
    colours = case.card_colours()
    case.recolour_by_click(20, "#ff0000")
    colours[20] = "#ff0000"
    case.type_into("count", "8")
    assert [rgb for _, rgb, _ in case.swatches()] == case.card_colours()[:8]
    assert edited_line(case) == "1 word edited, 1 of them outside the words shown", edited_line(case)
    assert case.by_id("undo").is_enabled(), "undo went grey when the count changed"
    case.by_id("undo").click()
    assert case.message() == "Undo: 1 word outside the words shown", case.message()
    assert edited_line(case) == "No word edited", edited_line(case)
    case.by_id("redo").click()
    assert case.message() == "Redo: 1 word outside the words shown", case.message()
    case.by_id("show-edits").click()
    assert case.by_id("offset").get_attribute("value") == hex(OFFSET + 40)
    assert case.by_id("count").get_attribute("value") == "8", "the count typed was overwritten"
    assert case.swatches()[0][1:] == ("#ff0000", True), case.swatches()[0]
    case.by_id("undo").click()
    assert case.swatches()[0][1:] == (case.card_colours()[20], False)
    case.by_id("redo").click()
    case.type_into("offset", str(OFFSET + 38))
    assert case.by_id("count").get_attribute("value") == "8"
    assert case.swatches()[1][1:] == ("#ff0000", True)
    case.type_into("offset", hex(OFFSET))
    case.type_into("count", str(case.count))
    assert [rgb for _, rgb, _ in case.swatches()] == colours
    check_patched_holds(case, colours)
    assert edited_line(case) == "1 word edited; all in the last download", edited_line(case)
    return colours


def wait_alert(case):
    return case.browser.wait_for("a question", lambda: alert_or_none(case))


def alert_or_none(case):
    from selenium.common.exceptions import NoAlertPresentException
    try:
        return case.browser.driver.switch_to.alert
    except NoAlertPresentException:
        return None


def check_second_file(case, colours):
    """Opening another file with edits not downloaded asks first; saying
    no keeps the file shown, and the chooser names no other."""
    case.recolour_by_click(7, "#0000ff")
    colours[7] = "#0000ff"
    (case.work / "other.bin").write_bytes(bytes(300))
    case.by_id("file").send_keys(str(case.work / "other.bin"))
    question = wait_alert(case)
    assert 'Open "other.bin"?' in question.text and "game.bin" in question.text, question.text
    question.dismiss()
    assert case.by_id("opened").text.startswith("game.bin,"), case.by_id("opened").text
    assert case.by_id("file").get_attribute("value") == "", "the chooser names a file not opened"
    assert [rgb for _, rgb, _ in case.swatches()] == colours


def leaving_asks(case):
    return case.browser.driver.execute_script(
        "const e = new Event('beforeunload', { cancelable: true }); window.dispatchEvent(e); return e.defaultPrevented")


def check_reload(case, colours):
    """A reload with edits not downloaded asks first, and the session is
    kept: #restore brings back the file, its edits, the offset and the
    count as typed."""
    assert leaving_asks(case), "leaving with edits not downloaded does not ask"
    driver = case.browser.driver
    case.browser.wait_for("the session kept", lambda: driver.execute_script(
        "return !('keeping' in document.body.dataset)"))
    driver.refresh()
    question = alert_or_none(case)
    if question:
        question.accept()
    case.wait_ready()
    restore = case.by_id("restore")
    assert restore.is_displayed() and "game.bin, with 2 edits not downloaded" in restore.text, restore.text
    restore.click()
    case.browser.wait_for("the session restored", lambda: case.find("#swatches .swatch"))
    assert case.by_id("offset").get_attribute("value") == hex(OFFSET)
    assert case.by_id("count").get_attribute("value") == str(case.count)
    shown = case.swatches()
    assert [rgb for _, rgb, _ in shown] == colours
    assert [i for i, (_, _, marked) in enumerate(shown) if marked] == [7, 20]
    check_patched_holds(case, colours)
    assert not leaving_asks(case), "leaving asks with every edit downloaded"


def check_second_file_taken(case):
    """Saying yes opens the other file, without the edits."""
    case.recolour_by_click(9, "#00ff00")
    case.by_id("file").send_keys(str(case.work / "other.bin"))
    wait_alert(case).accept()
    case.browser.wait_for("the other file", lambda: case.by_id("opened").text.startswith("other.bin,"))
    assert edited_line(case) == "No word edited"


def check_typed_stays(case, url):
    """The count typed before a file is opened, and after an offset typed
    another way, stays as typed; a bad value leaves the last good view and
    says what is wrong with it."""
    case.load(url)
    case.type_into("count", "0x20")
    case.type_into("offset", "100")
    case.by_id("file").send_keys(str(case.work / "game.bin"))
    case.browser.wait_for("the swatches", lambda: case.find("#swatches .swatch"))
    assert case.by_id("count").get_attribute("value") == "0x20"
    case.type_into("offset", "0X64")
    assert case.by_id("count").get_attribute("value") == "0x20"
    assert len(case.swatches()) == 32
    said = case.first_line(case.args.palconv, "--offset=70000", "--count=32", "game.bin", "out.pal")
    for field, typed, message in [
            ("offset", "70000", "Offset: " + said),
            ("count", "-1", 'Count: "-1" is below zero: give 1 or more'),
            ("count", "lots", 'Count: "lots" is not a number: give it in decimal, or in hex after 0x'),
            ("count", "0", 'Count: "0" asks for no words: give 1 or more')]:
        before = case.swatches()
        case.type_into(field, typed)
        assert case.message() == message, f"{case.message()!r} is not {message!r}"
        assert case.by_id(field).get_attribute("value") == typed
        assert case.swatches() == before, f"{typed} changed the words shown"
        assert case.by_id("opened").text.endswith("32 words shown, from byte 100"), case.by_id("opened").text
        case.type_into(field, {"offset": "0X64", "count": "0x20"}[field])
    (case.work / "empty.bin").write_bytes(b"")
    case.by_id("file").send_keys(str(case.work / "empty.bin"))
    case.browser.wait_for("the refusal", case.message)
    assert case.message().startswith('Offset: "empty.bin"'), case.message()
    assert case.by_id("file").get_attribute("value") == "", "the chooser names the file that failed"
    assert case.by_id("opened").text.startswith("game.bin,")
    case.type_into("count", "1")
    assert case.by_id("opened").text.endswith(": 1 word shown, from byte 100"), case.by_id("opened").text
