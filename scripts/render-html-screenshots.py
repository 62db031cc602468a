#!/usr/bin/env python3
"""Renders the README's screenshots of the sample yacht's HTML reports.

    scripts/render-html-screenshots.py [build-dir]    (default: build/linux)

docs/images/sample-yacht-report.png is the top of `tarvenholm float --html`
with the hull picked; docs/images/sample-yacht-report-stability.png is the
3D view of `tarvenholm stability --html` turned to 40 degrees of heel. Both
are taken in headless Chromium (scripts/headless_chromium.py), offline.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import time

root = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(root / "scripts"))
from headless_chromium import Browser, page_faults  # noqa: E402

VIEW_CLIP = """(() => {
  const top = document.getElementById('view').getBoundingClientRect();
  const end = document.getElementById('picked').getBoundingClientRect();
  return {x: 0, y: top.top - 12 + window.scrollY, width: window.innerWidth,
          height: end.bottom - top.top + 24};
})()"""


def report(browser, page, heel=None, pick=None):
    url = page.as_uri()
    events = browser.open(url)
    deadline = time.monotonic() + 30
    while not browser.evaluate("!!window.tarvenholmView"):
        if time.monotonic() > deadline:
            sys.exit(url + ": the 3D view did not start")
        time.sleep(0.1)
    if heel is not None:
        browser.evaluate(
            "(() => { const s = document.getElementById('poses');"
            " s.value = %d; "
            "s.dispatchEvent(new Event('input')); })()" % heel)
    if pick is not None:
        point = browser.evaluate("window.tarvenholmView.pointOn(%d)" % pick)
        browser.click(point["x"], point["y"])
    faults = page_faults(events + browser.events(), url)
    if faults:
        sys.exit("\n".join(faults))


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                         root / "build" / "linux")
    program = build / "bin" / "tarvenholm"
    subprocess.run(["cmake", "--build", str(build), "--target", "tarvenholm"],
                   check=True, stdout=subprocess.DEVNULL)
    out = root / "docs" / "images"
    with tempfile.TemporaryDirectory() as work:
        # Settings of their own, so stored defaults cannot change the pages.
        env = dict(os.environ, XDG_CONFIG_HOME=work + "/config", HOME=work,
                   LC_ALL="C")
        float_page = pathlib.Path(work, "float.html")
        stability_page = pathlib.Path(work, "stability.html")
        for args in (["float", "--html", str(float_page)],
                     ["stability", "--html", str(stability_page)]):
            subprocess.run([str(program)] + args + ["--quiet"], check=True,
                           env=env, stdout=subprocess.DEVNULL)
        with Browser(1200, 900) as browser:
            report(browser, float_page, pick=0)
            browser.screenshot(str(out / "sample-yacht-report.png"))
        with Browser(1200, 900) as browser:
            report(browser, stability_page, heel=8)
            browser.screenshot(str(out / "sample-yacht-report-stability.png"),
                               clip=browser.evaluate(VIEW_CLIP))
    print("wrote %s and %s" % (out / "sample-yacht-report.png",
                               out / "sample-yacht-report-stability.png"))


if __name__ == "__main__":
    main()
