"""The picker, and how the page reads: labelled, with the colour before and
after, a typed #rrggbb snapped as unpalconv snaps it, the same colour no
step, a click outside as Escape, a revert and a look at the original; all
text at 4.5:1 contrast or more, light and dark; no sideways scrolling at
360 px. Each check starts from the test card's file opened with no edit.
"""
from pathlib import Path

# Every text on screen whose contrast with what is behind it is below
# 4.5:1, as the guidelines reckon it; disabled controls are exempt.
LOW_CONTRAST = """
const channel = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
const luminance = (colour) => {
  const [r, g, b] = colour.match(/[\\d.]+/g).slice(0, 3).map(Number).map(channel);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const behind = (element) => {
  for (; element; element = element.parentElement) {
    const colour = getComputedStyle(element).backgroundColor;
    const parts = colour.match(/[\\d.]+/g);
    if (parts && (parts.length < 4 || Number(parts[3]) > 0)) return colour;
  }
  return getComputedStyle(document.documentElement).backgroundColor;
};
const low = [];
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node; (node = walker.nextNode());) {
  const element = node.parentElement;
  if (!node.textContent.trim() || !element.getClientRects().length || element.closest(":disabled")) continue;
  const [a, b] = [luminance(getComputedStyle(element).color), luminance(behind(element))];
  const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  if (ratio < 4.5) low.push(`${node.textContent.trim().slice(0, 40)}: ${ratio.toFixed(2)}`);
}
return low;
"""


def open_picker(case, index):
    case.swatch(index).click()
    case.browser.wait_for("the picker", lambda: case.by_id("picker-dialog").is_displayed())


def picker_closed(case):
    case.browser.wait_for("the picker to close", lambda: not case.by_id("picker-dialog").is_displayed())


def snapped(case, colour):
    """The colour unpalconv makes of `colour`, as palconv shows it."""
    return "#" + case.palconv("hex", case.words_for([colour]), "snapped.hex").decode().split()[0]


def check_picker(case):
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.keys import Keys
    card = case.card_colours()
    assert "Click a swatch" in case.by_id("how").text
    open_picker(case, 3)
    captions = [caption.text for caption in case.find("#picker figcaption")]
    assert len(captions) == 8 and all(text.startswith("blue ") for text in captions), captions
    assert "Red rises across" in case.by_id("axes").text
    word, rgb, _ = case.swatches()[3]
    assert case.by_id("before-text").text == f"{word} {rgb}"
    driver = case.browser.driver
    driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
    focused = driver.switch_to.active_element
    assert case.by_id("after-text").text.endswith(focused.get_attribute("data-rgb")), case.by_id("after-text").text
    case.find("#picker .colour.current")[0].click()
    picker_closed(case)
    assert not case.by_id("undo").is_enabled(), "the same colour made a step"
    assert case.by_id("edited").text == "No word edited"

    open_picker(case, 3)
    outside = ActionBuilder(driver)
    outside.pointer_action.move_to_location(3, 3).click()
    outside.perform()
    picker_closed(case)
    assert case.by_id("edited").text == "No word edited", "a click outside picked a colour"

    open_picker(case, 3)
    case.by_id("typed").send_keys("#fe0102" + Keys.ENTER)
    picker_closed(case)
    assert case.swatches()[3][1:] == (snapped(case, "#fe0102"), True), case.swatches()[3]

    case.by_id("original").click()
    assert case.swatches()[3][1:] == (card[3], True), "the original is not shown"
    case.by_id("original").click()
    open_picker(case, 3)
    case.by_id("revert").click()
    picker_closed(case)
    assert case.swatches()[3][1:] == (card[3], False)
    case.by_id("undo").click()
    assert case.swatches()[3][1:] == (snapped(case, "#fe0102"), True)


def check_contrast(case):
    from selenium.webdriver.common.keys import Keys
    driver = case.browser.driver
    case.type_into("count", "nine")
    for scheme in ["light", "dark"]:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        low = driver.execute_script(LOW_CONTRAST)
        assert not low, f"text below 4.5:1 in the {scheme} scheme: {low}"
        open_picker(case, 0)
        low = driver.execute_script(LOW_CONTRAST)
        assert not low, f"text below 4.5:1 in the picker, {scheme}: {low}"
        driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        picker_closed(case)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    case.type_into("count", str(case.count))


def sideways(case, element="document.documentElement"):
    return case.browser.driver.execute_script(
        f"const e = {element}; return e.scrollWidth > e.clientWidth || e.getBoundingClientRect().right > innerWidth")


def check_narrow(case):
    """At 360 px the page and the picker fit without scrolling sideways."""
    from selenium.webdriver.common.keys import Keys
    driver = case.browser.driver
    size = driver.get_window_size()
    driver.set_window_size(360, 760)
    try:
        width = driver.execute_script("return innerWidth")
        assert width <= 380, f"the window is {width} px wide, not 360"
        assert not sideways(case), "the page scrolls sideways at 360 px"
        driver.save_screenshot(str(Path(case.args.screenshot).with_name("page-360.png")))
        open_picker(case, 0)
        assert not sideways(case, "document.getElementById('picker-dialog')"), "the picker scrolls sideways"
        driver.save_screenshot(str(Path(case.args.screenshot).with_name("picker-360.png")))
        driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        picker_closed(case)
    finally:
        driver.set_window_size(size["width"], size["height"])


def check_no_store(case, url):
    """Where IndexedDB is not to be had, the page works and says restore is off."""
    driver = case.browser.driver
    script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
        "source": "Object.defineProperty(window, 'indexedDB', { value: undefined })"})
    try:
        case.open_page(url)
        assert case.by_id("kept").text.startswith("Restore is off:"), case.by_id("kept").text
        case.recolour_by_click(2, "#ff0000")
        assert case.swatches()[2][1:] == ("#ff0000", True)
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})
