// The window's browser page in headless Chromium, opened from its file as the desktop's
// browser would: it draws the score inlined in it, takes the score's title (markup in it
// shown as text), reports no script error and shows no failure.
// Usage: node browser_page_test.mjs <page file>
import { chromium } from "playwright-core";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [pageFile] = process.argv.slice(2);
if (!pageFile || !fs.existsSync(pageFile)) {
  console.error("usage: node browser_page_test.mjs <page file>");
  process.exit(2);
}

function findChromium() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium is not on PATH (package chromium)");
}

let passed = 0;
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (ok) passed += 1;
  else failures += 1;
}

const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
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
console.log(`${passed} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
