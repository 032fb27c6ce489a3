"""The page as a user drives it, through the ids and data attributes it
keeps for scripts, and the programs it is held to: the test card's words
inside a larger file, at an offset, so that the bytes around them show
whether they are kept.
"""
import subprocess
from pathlib import Path

FORMATS = {"raw": ".pal", "act": ".act", "jasc": "-jasc.pal", "riff": "-riff.pal", "gpl": ".gpl",
           "hex": ".hex", "paintnet": ".txt", "png": ".png", "aco": ".aco", "ase": ".ase"}
OFFSET = 100
# Odd, so that the file ends in a lone byte after the words.
AFTER = 51
RUN_SECONDS = 30


def run(*command, cwd):
    """Runs a program to its end; its standard output."""
    return subprocess.run(command, cwd=cwd, capture_output=True, timeout=RUN_SECONDS, check=True).stdout


# Scrolls the grid to a position and reads the swatches drawn there.
SHOWN = """
arguments[0].scrollTop = arguments[1];
arguments[0].dispatchEvent(new Event("scroll"));
return Array.from(document.querySelectorAll("#swatches .swatch"), (s) =>
  [Number(s.dataset.index), s.dataset.word, s.dataset.rgb, s.classList.contains("edited")]);
"""


def hex_lines(colours):
    return "".join(colour[1:] + "\n" for colour in colours).encode()


class Case:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.card = Path(args.testcard).read_bytes()
        self.count = len(self.card) // 2
        self.file = bytes(range(OFFSET)) + self.card + bytes(255 - i for i in range(AFTER))
        (work / "game.bin").write_bytes(self.file)
        (work / "downloads").mkdir()
        self.browser = None

    def palconv(self, format, words, name, *options, input="words.bin"):
        """The palette `palconv --format=FORMAT OPTIONS... INPUT NAME` writes
        for an INPUT that holds `words`."""
        (self.work / input).write_bytes(words)
        run(self.args.palconv, f"--format={format}", *options, input, name, cwd=self.work)
        return (self.work / name).read_bytes()

    def unpalconv_into(self, palette):
        """What `unpalconv --into` makes of the file with the palette file
        `palette` patched in at the page's offset and count."""
        run(self.args.unpalconv, "--into=game.bin", f"--offset={OFFSET}", f"--count={self.count}", palette,
            "into.bin", cwd=self.work)
        return (self.work / "into.bin").read_bytes()

    def first_line(self, program, *arguments):
        """The first line that `program` prints on refusing `arguments`."""
        refused = subprocess.run([program, *arguments], cwd=self.work, capture_output=True, timeout=RUN_SECONDS)
        assert refused.returncode == 1, f"{program} {arguments}: status {refused.returncode}"
        return refused.stdout.decode().splitlines()[0]

    def words_for(self, colours):
        """The words unpalconv makes of a hex list of `colours`."""
        (self.work / "colours.hex").write_bytes(hex_lines(colours))
        run(self.args.unpalconv, "colours.hex", "colours.bin", cwd=self.work)
        return (self.work / "colours.bin").read_bytes()

    def card_colours(self):
        lines = self.palconv("hex", self.card, "card.hex").decode().split()
        return ["#" + line for line in lines[:self.count]]

    # The page.
    def find(self, selector):
        return self.browser.driver.find_elements("css selector", selector)

    def by_id(self, name):
        return self.browser.driver.find_element("id", name)

    def scrolled(self):
        """Scrolls the grid from its top to its end, which holds only the
        rows on screen; yields the swatches drawn at each position, as
        (index, word, colour, edited)."""
        driver = self.browser.driver
        scroller = self.by_id("swatch-scroller")
        position = 0
        while True:
            yield driver.execute_script(SHOWN, scroller, position)
            if driver.execute_script("const s = arguments[0]; return s.scrollTop + s.clientHeight >= s.scrollHeight",
                                     scroller):
                return
            position = driver.execute_script("return arguments[0].scrollTop + arguments[0].clientHeight", scroller)

    def swatches(self):
        """Every swatch of the view, (word, colour, edited) in order."""
        shown = {}
        for drawn in self.scrolled():
            shown.update((index, (word, rgb, edited)) for index, word, rgb, edited in drawn)
        assert sorted(shown) == list(range(len(shown))), f"the swatches skip words: {sorted(shown)}"
        return [shown[index] for index in range(len(shown))]

    def in_view(self):
        return self.find("#swatches .swatch")

    def message(self):
        return self.by_id("message").text

    def type_into(self, name, text):
        from selenium.webdriver.common.keys import Keys
        field = self.by_id(name)
        field.clear()
        field.send_keys(text + Keys.TAB)

    def wait_ready(self):
        driver = self.browser.driver
        self.browser.wait_for("the module to load",
                              lambda: driver.execute_script("return 'ready' in document.body.dataset")
                              or self.message())
        assert self.message() == "", self.message()

    def load(self, url):
        """The page at `url`, newly loaded: leaving one with edits not
        downloaded asks first, and the answer is to leave."""
        from selenium.common.exceptions import UnexpectedAlertPresentException
        try:
            self.browser.driver.get(url)
        except UnexpectedAlertPresentException:
            self.browser.driver.get(url)
        self.wait_ready()

    def open_page(self, url):
        """The page at `url`, with the file opened at the offset, in hex,
        and the count."""
        self.load(url)
        self.by_id("file").send_keys(str(self.work / "game.bin"))
        self.browser.wait_for("the swatches", lambda: self.find("#swatches .swatch"))
        self.type_into("offset", hex(OFFSET))
        self.type_into("count", str(self.count))
        self.browser.wait_for("one swatch a word", lambda: len(self.swatches()) == self.count)

    def recolour_by_keyboard(self, index):
        """Recolours swatch `index` from the keyboard alone: arrows to it,
        Enter, one colour down, Enter. The colour taken."""
        from selenium.webdriver.common.keys import Keys
        driver = self.browser.driver
        first = self.in_view()[0]
        driver.execute_script("arguments[0].focus()", first)
        active = driver.switch_to.active_element
        active.send_keys(*[Keys.ARROW_RIGHT] * index, Keys.ENTER)
        self.browser.wait_for("the picker", lambda: self.by_id("picker-dialog").is_displayed())
        driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        colour = driver.switch_to.active_element.get_attribute("data-rgb")
        assert colour, "no colour of the picker has the focus"
        driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.browser.wait_for("the picker to close", lambda: not self.by_id("picker-dialog").is_displayed())
        focused = driver.switch_to.active_element.get_attribute("data-index")
        assert focused == str(index), f"the focus went back to {focused}, not swatch {index}"
        return colour

    def recolour_by_click(self, index, colour):
        self.swatch(index).click()
        self.browser.wait_for("the picker", lambda: self.by_id("picker-dialog").is_displayed())
        self.find(f'#picker .colour[data-rgb="{colour}"]')[0].click()

    def swatch(self, index):
        """The swatch of word `index` in view, scrolled to."""
        for drawn in self.scrolled():
            if any(shown[0] == index for shown in drawn):
                return self.find(f"#swatches .swatch[data-index='{index}']")[0]
        raise AssertionError(f"no swatch of word {index}")

    def download(self, control, name):
        return self.browser.download(name, lambda: self.by_id(control).click())
