"""Runs web-platform-tests of media-source in vexa-browser; see run_wpt.sh."""

import argparse
import fnmatch
import os
import sys
import time

from browser_driver import Browser, Display, Gone, serve

# The table that testharness.js leaves in its page: status, name and message of each subtest.
ROWS = """(function () {
  if (!document.querySelector('#summary')) { return null; }
  return [...document.querySelectorAll('#results > tbody > tr')].map(
    row => [row.className, row.cells[1].textContent, row.cells[row.cells.length - 1].textContent]);
})()"""


def run_page(browser, url, seconds):
    """Rows of the page's results; None when none came."""
    browser.command("load " + url)
    return browser.wait(ROWS, seconds)


def main():
    parser = argparse.ArgumentParser(prog="run_wpt.sh", description=__doc__)
    parser.add_argument("directory", help="a checkout of web-platform-tests")
    parser.add_argument("--browser", required=True, help="vexa-browser")
    parser.add_argument("--pages", default="*", metavar="PATTERN",
                        help="only pages whose names match, as in *-seek-*")
    parser.add_argument("--without", action="append", default=[], metavar="PATTERN",
                        help="leaves pages out; may be repeated")
    parser.add_argument("--limit", type=float, default=25, metavar="SECONDS",
                        help="for a page; default 25")
    arguments = parser.parse_args()
    folder = os.path.join(arguments.directory, "media-source")
    if not os.path.isdir(folder):
        sys.exit(f"run_wpt.sh: no media-source in {arguments.directory}")
    pages = [page for page in sorted(os.listdir(folder))
             if page.endswith(".html") and fnmatch.fnmatch(page, arguments.pages)
             and not any(fnmatch.fnmatch(page, each) for each in arguments.without)]
    root = serve(arguments.directory)
    passed = failed = missing = 0
    with Display() as display:
        browser = None
        for page in pages:
            begin = time.monotonic()
            try:
                browser = browser or Browser(arguments.browser, display)
                rows = run_page(browser, f"{root}media-source/{page}", arguments.limit)
            except Gone:
                browser.close()
                browser = rows = None
            took = time.monotonic() - begin
            if rows is None:
                missing += 1
                print(f"{page:62} no result in {took:.1f} s", flush=True)
                continue
            good = sum(status.startswith("pass") for status, _, _ in rows)
            passed += good
            failed += len(rows) - good
            print(f"{page:62} {good:3}/{len(rows):<3} {took:.1f} s", flush=True)
            for status, name, message in rows:
                if not status.startswith("pass"):
                    print(f"    {status}: {name}: {' '.join(message.split())[:160]}")
        if browser:
            browser.close()
    print(f"subtests: {passed} passed, {failed} failed; pages without a result: {missing}")
    return 0 if failed == 0 and missing == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
