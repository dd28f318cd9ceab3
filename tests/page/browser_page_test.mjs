// The window's browser page in headless Chromium, opened from its file as the desktop's
// browser would: it draws the score inlined in it, takes the score's title (markup in it
// shown as text), reports no script error and shows no failure.
// Usage: node browser_page_test.mjs <page file>
import fs from "node:fs";
import { pathToFileURL } from "node:url";
import { check, finish, launchChromium } from "./headless_chromium.mjs";

const [pageFile] = process.argv.slice(2);
if (!pageFile || !fs.existsSync(pageFile)) {
  console.error("usage: node browser_page_test.mjs <page file>");
  process.exit(2);
}

const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  const errors = [];
  const requests = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("request", (request) => requests.push(request.url()));
  await page.goto(pathToFileURL(pageFile).href);
  await page.waitForFunction(() => document.title !== "Sheet music", null, { timeout: 30000 });
  const title = await page.title();
  check(title === 'Fixture Waltz <script>"No. 1"', `the page takes the score's title (${title})`);
  check(errors.length === 0, `no script errors ${errors.join("; ")}`);
  check((await page.locator("#score svg").count()) >= 1, "the score is drawn");
  check((await page.locator("#status").textContent()) === "", "no failure shown");
  check(requests.every((url) => url.startsWith("file:")), `nothing fetched from elsewhere ${requests.join(" ")}`);
  if (process.env.PAGE_SCREENSHOT) await page.screenshot({ path: process.env.PAGE_SCREENSHOT, fullPage: true });
} finally {
  await browser.close();
}
finish();
