// The sheet-music page in headless Chromium: it renders the fixture score, says "rendered"
// in its title and starts one download, a one-page A4 PDF whose text holds the title.
// Usage: node score_page_test.mjs <page folder> <fixture score> <scratch folder>
// Everything is served from 127.0.0.1; nothing is fetched from elsewhere.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { check, finish, launchChromium } from "./headless_chromium.mjs";

const [pageDir, fixture, scratch] = process.argv.slice(2);
if (!pageDir || !fixture || !scratch) {
  console.error("usage: node score_page_test.mjs <page folder> <fixture score> <scratch folder>");
  process.exit(2);
}

// The page as the program hands it over: the placeholder replaced by the score's address,
// escaped for the script string that holds it.
function pageText(scoreUrl) {
  const escaped = JSON.stringify(scoreUrl).slice(1, -1).replace(/</g, "\\u003c").replace(/>/g, "\\u003e");
  return fs.readFileSync(path.join(pageDir, "index.html"), "utf8").split("PARAM_XML_INPUT_PATH").join(escaped);
}

function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname).slice(1);
    let body;
    if (name === "" || name === "index.html") body = pageText("/score.xml");
    else if (name === "score.xml") body = fs.readFileSync(fixture);
    else if (/^[\w.-]+$/.test(name) && fs.existsSync(path.join(pageDir, name))) body = fs.readFileSync(path.join(pageDir, name));
    if (body === undefined) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200);
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const server = await serve();
const browser = await launchChromium();
try {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  const downloadEvent = page.waitForEvent("download", { timeout: 30000 });
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  const download = await downloadEvent;
  const pdfPath = path.join(scratch, "page_test.pdf");
  await download.saveAs(pdfPath);
  await page.waitForFunction(() => document.title !== "Sheet music", null, { timeout: 30000 });
  check((await page.title()) === "rendered", `the page's title says rendered (${await page.title()})`);
  check(errors.length === 0, `no script errors ${errors.join("; ")}`);
  check((await page.locator("#score svg").count()) === 1, "one score page drawn");
  if (process.env.PAGE_SCREENSHOT) await page.screenshot({ path: process.env.PAGE_SCREENSHOT, fullPage: true });
  const pdf = fs.readFileSync(pdfPath);
  check(pdf.subarray(0, 5).toString() === "%PDF-", "the download is a PDF");
  const info = execFileSync("pdfinfo", [pdfPath]).toString();
  check(/Pages:\s+1\n/.test(info), "one page");
  check(/\(A4\)/.test(info), "A4");
  const text = execFileSync("pdftotext", [pdfPath, "-"]).toString();
  check(text.includes('Fixture Waltz <script>"No. 1"'), "the title is in the text layer");
} finally {
  await browser.close();
  server.close();
}
finish();
